#include "app/information_area.h"
#include "app/waveform_overlay.h"
#include "app/waveform_view.h"
#include "decode/ir_decode.h"
#include "readout/record_readout.h"
#include "signal/pulse_record.h"
#include "signal/record_text.h"
#include "temporary_settings.h"
#include "window_test.h"

#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

namespace {

// The nibbles 0 to F over and over, most significant bit first: the payload's hex reads
// "0123456789ABCDEF" repeated.
constexpr int LongPayloadBits = 100000;

QString repeatedNibbles(int digits)
{
    QString hex;
    for (int i = 0; i < digits; ++i)
        hex += QString::number(i % 16, 16).toUpper();
    return hex;
}

// A pulse-distance frame of LongPayloadBits bits after a header, ended by a stop mark.
QByteArray longPulseDistanceRecord()
{
    std::vector<double> signal{6000, 3000};
    signal.reserve(2 * LongPayloadBits + 4);
    for (int i = 0; i < LongPayloadBits; ++i) {
        const bool one = ((i / 4 % 16) >> (3 - i % 4)) & 1;
        signal.insert(signal.end(), {500, one ? 1500.0 : 500.0});
    }
    signal.insert(signal.end(), {500, 30000});
    return PulseRecord::recordFromDurations(signal, IrDecode::DefaultUnitUs);
}

// Where each change of a document began, as its contentsChange signals say.
struct ChangeLog {
    explicit ChangeLog(QTextDocument &document)
    {
        QObject::connect(&document, &QTextDocument::contentsChange, &document,
                         [this](int position, int, int) { positions << position; });
    }
    QList<int> positions;
};

} // namespace

// What the window writes about a record, and that writing it costs the window little: a
// change rewrites only its own text, and the overlay's labels are made once.
class TestWindowTexts : public WindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(settingsReset()); }
    void cleanup() { closeWindowAndReceiver(); }

    void longHexIsShortened_data();
    void longHexIsShortened();
    void sectionsKeepTheirPlaces();
    void aChangeRewritesOnlyItsSection();
    void laneLabelsAreMadeOncePerAnalysisAndScale();
    void anExposedPartPaintsAsTheWhole();
    void pointerOverALongDecodingRewritesOnlyThePointer();

private:
    InformationArea *information() const { return control<InformationArea>("InformationArea"); }
};

void TestWindowTexts::longHexIsShortened_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString digits64 = repeatedNibbles(64);
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("64 digits stay") << "PulseDistance · 256 bits · " + digits64
                                    << "PulseDistance · 256 bits · " + digits64;
    QTest::newRow("65 are cut") << "PulseDistance · 260 bits · " + digits64 + "0"
                                << "PulseDistance · 260 bits · " + digits64 + ellipsis;
    QTest::newRow("each run on its own") << digits64 + "AB · x " + repeatedNibbles(3000) + " · ×2"
                                         << digits64 + ellipsis + " · x " + digits64 + ellipsis + " · ×2";
    QTest::newRow("after 0x") << "0x" + digits64 + "ff"
                              << "0x" + digits64 + ellipsis;
    QTest::newRow("words and numbers") << "NEC · address 0x04 · command 0x08 · check failed"
                                       << "NEC · address 0x04 · command 0x08 · check failed";
}

void TestWindowTexts::longHexIsShortened()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(RecordReadout::shortenHex(text), shown);
}

// Sections set, changed and cleared in any order: the text is always every section's
// lines in the sections' order, lines holding breaks and empty lines too.
void TestWindowTexts::sectionsKeepTheirPlaces()
{
    InformationArea area;
    const QList<InformationSection> sections{InformationSection::Status,   InformationSection::Record,
                                             InformationSection::Compare,  InformationSection::Reencoded,
                                             InformationSection::Receiver, InformationSection::Pointer,
                                             InformationSection::Measure,  InformationSection::Calibrate};
    const QList<QStringList> choices{{},
                                     {"one"},
                                     {"one", "two"},
                                     {""},
                                     {"", ""},
                                     {"a\nb", "c"},
                                     {"Mark 7 of 34 · 22 units"},
                                     {"x", "", "y"}};
    QRandomGenerator random(20261216);
    for (int step = 0; step < 400; ++step) {
        const InformationSection section = sections[random.bounded(int(sections.size()))];
        const QStringList lines = choices[random.bounded(int(choices.size()))];
        area.setLines(section, lines);
        QCOMPARE(area.lines(section), lines);
        QVERIFY2(area.toPlainText() == area.lines().join(QLatin1Char('\n')),
                 qPrintable(QStringLiteral("step %1: section %2 set to %3")
                                .arg(step)
                                .arg(int(section))
                                .arg(lines.join(QLatin1Char('|')))));
    }
    // A section stands in its place whatever came first, and a cleared one keeps its
    // place for its next lines.
    InformationArea ordered;
    ordered.setLine(InformationSection::Calibrate, "c");
    ordered.setLine(InformationSection::Measure, "m");
    ordered.setLine(InformationSection::Record, "r");
    QCOMPARE(ordered.toPlainText(), QStringLiteral("r\nm\nc"));
    ordered.clearSection(InformationSection::Calibrate);
    ordered.setLine(InformationSection::Record, "r");
    ordered.setLine(InformationSection::Pointer, "p");
    ordered.setLine(InformationSection::Measure, "m");
    ordered.clearSection(InformationSection::Pointer);
    QCOMPARE(ordered.toPlainText(), QStringLiteral("r\nm"));
    ordered.setLine(InformationSection::Pointer, "p2");
    QCOMPARE(ordered.toPlainText(), QStringLiteral("r\np2\nm"));
}

void TestWindowTexts::aChangeRewritesOnlyItsSection()
{
    InformationArea area;
    area.setLines(InformationSection::Record,
                  {"NEC · address 0x04 · command 0x08", "67.50 ms · 34 marks · unit 23.20 µs"});
    area.setLine(InformationSection::Pointer, "Mark 1 of 34");
    area.setLine(InformationSection::Measure, "Δt 200 units");
    ChangeLog changes(*area.document());
    const int pointerStart = area.document()->findBlockByNumber(2).position();
    area.setLine(InformationSection::Pointer, "Space 1 of 33 · 190 units");
    area.setLine(InformationSection::Pointer, "Space 1 of 33 · 190 units");
    area.clearSection(InformationSection::Pointer);
    area.setLine(InformationSection::Pointer, "Mark 3 of 34");
    QCOMPARE(changes.positions, (QList<int>{pointerStart, pointerStart - 1, pointerStart - 1}));
    QCOMPARE(area.toPlainText(), QStringLiteral("NEC · address 0x04 · command 0x08\n67.50 ms · 34 marks · "
                                                "unit 23.20 µs\nMark 3 of 34\nΔt 200 units"));
}

// The labels a paint makes are the labels a later paint uses, and they are the same
// pixels a paint without kept labels draws.
void TestWindowTexts::laneLabelsAreMadeOncePerAnalysisAndScale()
{
    const auto first =
        RecordReadout::analyse(PulseRecord::sampleRecord1(), IrDecode::DefaultUnitUs, std::nullopt);
    QVERIFY(!first.decoding.frames.empty());
    WaveformOverlay::LaneLabels labels;
    const auto painted = [&](const RecordReadout::Analysis &analysis, double pixelsPerUnit, bool keep) {
        QImage image(2000, 264, QImage::Format_RGB32);
        image.fill(Qt::white);
        WaveformOverlay::Scene scene;
        scene.analysis = &analysis;
        scene.pixelsPerUnit = pixelsPerUnit;
        scene.background = Qt::white;
        scene.text = Qt::black;
        scene.labels = keep ? &labels : nullptr;
        QPainter painter(&image);
        WaveformOverlay::paint(painter, scene, image.rect());
        painter.end();
        return image;
    };
    const QImage made = painted(first, 1.0, true);
    const int madeOnce = labels.madeCount();
    QVERIFY(madeOnce > 0);
    QCOMPARE(painted(first, 1.0, true), made);
    QCOMPARE(labels.madeCount(), madeOnce);
    QCOMPARE(painted(first, 1.0, false), made);

    // Another scale fits the labels anew.
    const QImage zoomed = painted(first, 2.0, true);
    QCOMPARE(labels.madeCount(), 2 * madeOnce);
    QCOMPARE(zoomed, painted(first, 2.0, false));

    // Another analysis, once the kept labels are cleared as the view does.
    const auto second =
        RecordReadout::analyse(PulseRecord::sampleRecord2(), IrDecode::DefaultUnitUs, std::nullopt);
    labels.clear();
    QCOMPARE(painted(second, 2.0, true), painted(second, 2.0, false));
    QVERIFY(labels.madeCount() > 2 * madeOnce);
}

// The lane looks only at the bits that reach the exposed part; what it paints there is
// what painting everything paints.
void TestWindowTexts::anExposedPartPaintsAsTheWhole()
{
    const auto analysis =
        RecordReadout::analyse(PulseRecord::sampleRecord1(), IrDecode::DefaultUnitUs, std::nullopt);
    QVERIFY(!analysis.decoding.frames.empty() && !analysis.decoding.frames.front().bitSpans.empty());
    const auto painted = [&](const QRect &exposed) {
        QImage image(3000, 264, QImage::Format_RGB32);
        image.fill(Qt::white);
        WaveformOverlay::Scene scene;
        scene.analysis = &analysis;
        scene.pixelsPerUnit = 0.5;
        scene.background = Qt::white;
        scene.text = Qt::black;
        QPainter painter(&image);
        WaveformOverlay::paint(painter, scene, exposed);
        painter.end();
        return image;
    };
    const QImage whole = painted(QRect(0, 0, 3000, 264));
    QRandomGenerator random(1216);
    for (int i = 0; i < 40; ++i) {
        const int left = random.bounded(2900);
        const QRect part(left, 0, 1 + random.bounded(3000 - left), 264);
        QVERIFY2(painted(part).copy(part) == whole.copy(part),
                 qPrintable(QStringLiteral("columns %1 to %2").arg(part.left()).arg(part.right())));
    }
}

void TestWindowTexts::pointerOverALongDecodingRewritesOnlyThePointer()
{
    QVERIFY(openWindow());
    const QByteArray record = longPulseDistanceRecord();
    QVERIFY(capture(record));
    QCOMPARE(m_window->CurrentRecord, record);

    // The window cuts the payload's hex; the decoding keeps it whole for the command line.
    const QString hex = repeatedNibbles(LongPayloadBits / 4);
    QCOMPARE(IrDecode::describeFrames(IrDecode::decodeRecord(record, IrDecode::DefaultUnitUs).frames),
             QStringList{QStringLiteral("PulseDistance · %1 bits · %2").arg(LongPayloadBits).arg(hex)});
    const QString shownLine =
        QStringLiteral("PulseDistance · %1 bits · %2…").arg(LongPayloadBits).arg(hex.left(64));
    const QStringList recordLines = information()->lines(InformationSection::Record);
    QCOMPARE(recordLines.constFirst(), shownLine);
    // The window's status line stands above the record's lines.
    const QStringList status = information()->lines(InformationSection::Status);
    QCOMPARE(status.size(), 1);
    QVERIFY(information()->toPlainText().startsWith(status.constFirst() + QLatin1Char('\n') + shownLine
                                                    + QLatin1Char('\n')));

    const QRect start(0, 0, 1000, view()->height());
    view()->grab(start);
    const int made = view()->laneLabels().madeCount();
    QVERIFY(made > 0);

    // Over the header's mark, its space, then the first bit's mark.
    ChangeLog changes(*information()->document());
    const int pointerStart = information()->toPlainText().size() + 1;
    QStringList pointed;
    for (const int column : {100, 400, 420}) {
        // Sent straight to the view: on a real X server the pointer itself may enter or
        // leave the window meanwhile, which is not what this test is about.
        const QPoint at(column, 75);
        QMouseEvent move(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view(), &move);
        QTRY_VERIFY(!information()->lines(InformationSection::Pointer).isEmpty()
                    && !pointed.contains(information()->lines(InformationSection::Pointer).constFirst()));
        pointed << information()->lines(InformationSection::Pointer).constFirst();
        view()->grab(start);
    }
    QCOMPARE(changes.positions.size(), 3);
    for (const int position : std::as_const(changes.positions))
        QVERIFY2(position >= pointerStart - 1, qPrintable(QStringLiteral("a change at %1").arg(position)));
    QCOMPARE(information()->lines(InformationSection::Record), recordLines);
    QCOMPARE(information()->toPlainText(),
             (status + recordLines + QStringList{pointed.constLast()}).join(QLatin1Char('\n')));

    // Repaints under the moving pointer use the labels made by the first paint.
    QCOMPARE(view()->laneLabels().madeCount(), made);
    // A zoom fits them anew.
    view()->zoomIn();
    view()->grab(start);
    QVERIFY(view()->laneLabels().madeCount() > made);
}

QTEST_MAIN(TestWindowTexts)
#include "tst_window_texts.moc"
