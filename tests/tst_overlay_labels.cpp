#include "app/line_tags.h"
#include "app/record_line_delegate.h"
#include "app/time_base.h"
#include "app/waveform_overlay.h"
#include "app/waveform_view.h"
#include "readout/record_readout.h"
#include "signal/pulse_record.h"
#include "signal/waveform.h"
#include "temporary_settings.h"

#include <QApplication>
#include <QListWidget>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QtTest>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

using TraceGeometry::LaneTop;
using TraceGeometry::MeasureBottom;
using TraceGeometry::MeasureTop;
using TraceGeometry::RulerBottom;

// Rows of the lane's bit values, below which its field and frame labels lie.
constexpr int BitRowsTop = LaneTop + 2;
constexpr int BitRowsBottom = LaneTop + 18;

// A device that keeps each text a paint draws and where, whatever its clip: a label cut
// by a clip or an edge shows here as a text reaching past it.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        double left;
        double right;
        double baseline;
    };

    explicit TextRecorder(QSize size)
        : m_size(size)
    {
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }
    const std::vector<Text> &texts() const { return m_engine.texts; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        Engine()
            : QPaintEngine(QPaintEngine::AllFeatures)
        {
        }
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath &) override {}
        void drawTextItem(const QPointF &at, const QTextItem &item) override
        {
            // One text may come in runs (a fallback font for "…"): they join end to start.
            if (!texts.empty() && texts.back().baseline == at.y()
                && std::abs(texts.back().right - at.x()) < 0.01) {
                texts.back().text += item.text();
                texts.back().right += item.width();
                return;
            }
            texts.push_back({item.text(), at.x(), at.x() + item.width(), at.y()});
        }
        Type type() const override { return QPaintEngine::User; }

        std::vector<Text> texts;
    };

    QSize m_size;
    mutable Engine m_engine;
};

std::shared_ptr<const RecordReadout::Analysis> sampleAnalysis()
{
    return std::make_shared<const RecordReadout::Analysis>(
        RecordReadout::analyse(PulseRecord::sampleRecord1(), IrDecode::DefaultUnitUs, std::nullopt));
}

WaveformOverlay::Scene sceneOf(const RecordReadout::Analysis &analysis, double pixelsPerUnit)
{
    WaveformOverlay::Scene scene;
    scene.analysis = &analysis;
    scene.pixelsPerUnit = pixelsPerUnit;
    scene.background = Qt::white;
    scene.text = Qt::black;
    return scene;
}

// The texts scene paints into its visible part, as the view paints it.
std::vector<TextRecorder::Text> textsOf(const WaveformOverlay::Scene &scene, const QRect &exposed)
{
    TextRecorder device(QSize(exposed.right() + 1, TraceGeometry::ImageHeight));
    QPainter painter(&device);
    WaveformOverlay::paint(painter, scene, exposed);
    painter.end();
    return device.texts();
}

int columnOf(const RecordReadout::Analysis &analysis, double us, double pixelsPerUnit)
{
    return int(std::floor(RecordReadout::xAtUs(us, analysis.unitUs) * pixelsPerUnit));
}

QString describe(const TextRecorder::Text &text)
{
    return QStringLiteral("\"%1\" at %2 to %3").arg(text.text).arg(text.left).arg(text.right);
}

} // namespace

class TestOverlayLabels : public QObject {
    Q_OBJECT

private slots:
    void init() { QVERIFY(settingsReset()); }

    void bitValuesKeepClearOfTheirSeparators();
    void laneLabelsStayWholeInTheShownPart();
    void scrollingLeavesNoLabelBehind();
    void intervalLabelStaysInTheShownPart();
    void rulerLabelsShowWholeOrNotAtAll();
    void lineTextStopsBeforeItsTag_data();
    void lineTextStopsBeforeItsTag();
};

// Bits from too narrow for a digit to wide: a value is drawn only with a clear column
// between it and each separator, and once there is room it is drawn.
void TestOverlayLabels::bitValuesKeepClearOfTheirSeparators()
{
    const auto analysis = sampleAnalysis();
    const IrDecode::Frame &frame = analysis->decoding.frames.at(0);
    QVERIFY(frame.bitSpans.size() > 8);
    double narrowestUnits = 1e9;
    for (const IrDecode::Span &bit : frame.bitSpans)
        narrowestUnits = std::min(narrowestUnits, RecordReadout::xAtUs(bit.endUs, analysis->unitUs)
                                                      - RecordReadout::xAtUs(bit.startUs, analysis->unitUs));
    for (double narrowest = 5; narrowest <= 24; narrowest += 0.75) {
        const double pixelsPerUnit = narrowest / narrowestUnits;
        const int width = columnOf(*analysis, frame.endUs, pixelsPerUnit) + 20;
        QImage image(width, TraceGeometry::ImageHeight, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        WaveformOverlay::paint(painter, sceneOf(*analysis, pixelsPerUnit), image.rect());
        painter.end();
        bool valueDrawn = false;
        for (const IrDecode::Span &bit : frame.bitSpans) {
            const int left = columnOf(*analysis, bit.startUs, pixelsPerUnit);
            const int right = columnOf(*analysis, bit.endUs, pixelsPerUnit);
            for (int x = left + 1; x < right; ++x) {
                for (int y = BitRowsTop; y <= BitRowsBottom; ++y) {
                    if (image.pixelColor(x, y) == Qt::white)
                        continue;
                    valueDrawn = true;
                    QVERIFY2(x > left + 1 && x < right - 1,
                             qPrintable(QStringLiteral("%1 px bits: ink at column %2 of the bit at %3 to %4")
                                            .arg(narrowest)
                                            .arg(x)
                                            .arg(left)
                                            .arg(right)));
                }
            }
        }
        if (narrowest >= 16)
            QVERIFY2(valueDrawn, qPrintable(QStringLiteral("%1 px bits show no values").arg(narrowest)));
    }
}

// Wherever the view is scrolled, every field and frame label drawn lies whole inside what
// shows (never a cut "ress 0x5"), is its label or a start of it ended with "…", and a
// label whose bracket shows wide enough for it is drawn whole.
void TestOverlayLabels::laneLabelsStayWholeInTheShownPart()
{
    const auto analysis = sampleAnalysis();
    const std::vector<IrDecode::Frame> &frames = analysis->decoding.frames;
    QVERIFY(!frames.empty() && !frames.front().fieldSpans.empty());
    struct Labelled {
        QString text;
        double startUs;
        double endUs;
        int spare;
    };
    std::vector<Labelled> labelled;
    for (const IrDecode::Frame &frame : frames) {
        labelled.push_back({RecordReadout::frameText(frame), frame.startUs, frame.endUs, 8});
        for (const IrDecode::Span &field : frame.fieldSpans)
            labelled.push_back({RecordReadout::spanText(field), field.startUs, field.endUs, 4});
    }
    const TextRecorder metricsDevice(QSize(1, 1));
    const QFontMetrics metrics(QFont(), &metricsDevice);
    int pinned = 0;
    int elided = 0;
    for (const double pixelsPerUnit : {1.0, 2.0, 4.0}) {
        const int end = columnOf(*analysis, frames.back().endUs, pixelsPerUnit) + 40;
        for (const int shownWidth : {250, 640}) {
            WaveformOverlay::LaneLabels kept;
            for (int left = 0; left + shownWidth <= end + shownWidth / 2; left += 37) {
                WaveformOverlay::Scene scene = sceneOf(*analysis, pixelsPerUnit);
                scene.labels = &kept;
                scene.visible = QRect(left, 0, shownWidth, TraceGeometry::ImageHeight);
                const auto texts = textsOf(scene, scene.visible);
                QStringList drawn;
                for (const TextRecorder::Text &text : texts) {
                    if (text.baseline <= BitRowsBottom || text.baseline > TraceGeometry::ImageHeight)
                        continue;
                    drawn << text.text;
                    QVERIFY2(
                        text.left >= left && text.right <= left + shownWidth,
                        qPrintable(describe(text)
                                   + QStringLiteral(" shown %1 to %2").arg(left).arg(left + shownWidth)));
                    const bool whole =
                        std::any_of(labelled.begin(), labelled.end(),
                                    [&](const Labelled &label) { return label.text == text.text; });
                    const bool startOfOne =
                        text.text.size() > 1 && text.text.endsWith(QChar(0x2026))
                        && std::any_of(labelled.begin(), labelled.end(), [&](const Labelled &label) {
                               return label.text.startsWith(text.text.chopped(1));
                           });
                    QVERIFY2(whole || startOfOne, qPrintable(describe(text)));
                    elided += whole ? 0 : 1;
                }
                for (const Labelled &label : labelled) {
                    const int from = std::max(columnOf(*analysis, label.startUs, pixelsPerUnit), left);
                    const int to =
                        std::min(columnOf(*analysis, label.endUs, pixelsPerUnit), left + shownWidth);
                    if (to - from < metrics.horizontalAdvance(label.text) + label.spare)
                        continue;
                    QVERIFY2(drawn.contains(label.text),
                             qPrintable(QStringLiteral("\"%1\" missing from %2 to %3, drawn: %4")
                                            .arg(label.text)
                                            .arg(from)
                                            .arg(to)
                                            .arg(drawn.join(QStringLiteral(" | ")))));
                    if (columnOf(*analysis, label.startUs, pixelsPerUnit) < left)
                        ++pinned;
                }
            }
        }
    }
    // The walk met labels whose bracket starts left of what shows, and narrow ones.
    QVERIFY(pinned > 0);
    QVERIFY(elided > 0);
}

// The scroll area copies what it showed when it scrolls; labels kept at the edge of the
// shown part must not be copied along. What the screen shows after scrolling step by step,
// and after widening the frame, is what painting the same part afresh shows.
void TestOverlayLabels::scrollingLeavesNoLabelBehind()
{
    Waveform waveform(Qt::white);
    QScrollArea frame;
    frame.resize(420, TraceGeometry::ImageHeight + 40);
    auto *view = new WaveformView(waveform, frame);
    view->setAnalysis(sampleAnalysis());
    view->zoomBy(4.0, 0);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QScrollBar *bar = frame.horizontalScrollBar();
    QVERIFY(bar->maximum() > 600);
    const QWidget *viewport = frame.viewport();
    // The view's part the frame shows, as the screen shows it and as painted afresh.
    const auto onScreen = [&] {
        QTest::qWait(50);
        const QPoint origin = viewport->mapTo(&frame, QPoint(0, 0));
        return frame.screen()
            ->grabWindow(frame.winId(), origin.x(), origin.y(), viewport->width(),
                         std::min(viewport->height(), view->height()))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto afresh = [&](const QSize &size) {
        return view->grab(QRect(QPoint(view->columnAtViewport(0), 0), size))
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    for (int value = 0; value <= 600; value += 23) {
        bar->setValue(value);
        QTest::qWait(5);
    }
    QImage shown = onScreen();
    if (shown.isNull())
        QSKIP("this platform cannot grab the window's pixels");
    QCOMPARE(shown, afresh(shown.size()));
    // A wider frame shows more of the labels' brackets: they are centred anew.
    frame.resize(frame.width() + 170, frame.height());
    shown = onScreen();
    QCOMPARE(shown.width(), viewport->width());
    QCOMPARE(shown, afresh(shown.size()));
}

// The Δt label is centred over the interval but never reaches past what shows; an
// interval that does not show brings no label.
void TestOverlayLabels::intervalLabelStaysInTheShownPart()
{
    const auto analysis = sampleAnalysis();
    const QRect shown(1000, 0, 400, TraceGeometry::ImageHeight);
    struct Case {
        double from;
        double to;
        bool labelled;
    };
    // In units at one unit per pixel.
    const Case cases[] = {
        {1380, 1399, true}, {1001, 1010, true}, {900, 1005, true},   {1395, 1700, true},
        {500, 2000, true},  {1100, 1300, true}, {1500, 1600, false}, {200, 990, false},
    };
    for (const Case &interval : cases) {
        WaveformOverlay::Scene scene = sceneOf(*analysis, 1.0);
        scene.visible = shown;
        scene.width = 3000;
        scene.measurement = std::make_pair(interval.from, interval.to);
        int labels = 0;
        for (const TextRecorder::Text &text : textsOf(scene, shown)) {
            if (text.baseline < MeasureTop || text.baseline > MeasureBottom)
                continue;
            ++labels;
            QVERIFY2(text.left >= shown.left() && text.right <= shown.left() + shown.width(),
                     qPrintable(describe(text)));
            QCOMPARE(text.text, RecordReadout::intervalText(interval.from, interval.to, analysis->unitUs));
        }
        QCOMPARE(labels, interval.labelled ? 1 : 0);
    }
}

// Across view widths, every ruler label lies whole inside the view; those that would
// reach past its right edge are left out, and no other is.
void TestOverlayLabels::rulerLabelsShowWholeOrNotAtAll()
{
    const auto analysis = sampleAnalysis();
    const auto rulerTexts = [&](int width, int edge) {
        WaveformOverlay::Scene scene = sceneOf(*analysis, 1.0);
        scene.width = edge;
        std::vector<TextRecorder::Text> ruler;
        for (const TextRecorder::Text &text :
             textsOf(scene, QRect(0, 0, width, TraceGeometry::ImageHeight))) {
            if (text.baseline <= RulerBottom)
                ruler.push_back(text);
        }
        return ruler;
    };
    int leftOut = 0;
    for (int width = 300; width <= 900; width += 7) {
        const auto drawn = rulerTexts(width, width);
        QStringList drawnTexts;
        for (const TextRecorder::Text &text : drawn) {
            QVERIFY2(text.left >= 0 && text.right <= width,
                     qPrintable(describe(text) + QStringLiteral(" in %1").arg(width)));
            drawnTexts << text.text;
        }
        for (const TextRecorder::Text &text : rulerTexts(width, 0)) {
            if (text.right <= width - 2)
                QVERIFY2(drawnTexts.contains(text.text), qPrintable(describe(text)));
            else if (text.left < width)
                ++leftOut;
        }
    }
    QVERIFY(leftOut > 0);
}

void TestOverlayLabels::lineTextStopsBeforeItsTag_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("scrolledTo");
    for (const int width : {380, 411, 437, 466, 503})
        for (const int scrolledTo : {0, 700})
            QTest::addRow("%d wide, scrolled to %d", width, scrolledTo) << width << scrolledTo;
}

// A line reaching under its tag is cut at a whole character with "…" before the tag's
// box: no ink in the margin before the box, the ellipsis just before it, and the text
// left of the cut as it is drawn without tags. The line itself keeps its text.
void TestOverlayLabels::lineTextStopsBeforeItsTag()
{
    QFETCH(int, width);
    QFETCH(int, scrolledTo);
    const QString record = QString::fromLatin1(PulseRecord::sampleRecord1());
    const QStringList lines = {record, record.repeated(2)};
    const auto showList = [&](QListWidget &list, bool tagged, TimeBase &timeBase) {
        list.setUniformItemSizes(true);
        // No focus frame on the current line: the two lists are painted alike but for tags.
        list.setFocusPolicy(Qt::NoFocus);
        auto *delegate = new RecordLineDelegate(&list);
        list.setItemDelegate(delegate);
        list.addItems(lines);
        if (tagged)
            delegate->setTags(new LineTags(*list.model(), timeBase, &list));
        list.resize(width, 120);
        list.show();
        list.horizontalScrollBar()->setValue(scrolledTo);
    };
    TimeBase timeBase;
    QListWidget tagged;
    QListWidget plain;
    showList(tagged, true, timeBase);
    showList(plain, false, timeBase);
    QVERIFY(QTest::qWaitForWindowExposed(&tagged));
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    QCOMPARE(tagged.horizontalScrollBar()->value(), scrolledTo);
    const QImage withTags = tagged.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage without = plain.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor base = tagged.palette().color(QPalette::Base);
    const QColor tagFill = tagged.palette().color(QPalette::AlternateBase);
    QVERIFY(base != tagFill);
    const int margin = tagged.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tagged) + 1;
    const int ellipsis = QFontMetrics(tagged.font()).horizontalAdvance(QChar(0x2026));
    const int widestCharacter = QFontMetrics(tagged.font()).maxWidth();
    for (int row = 0; row < lines.size(); ++row) {
        QCOMPARE(tagged.item(row)->text(), lines[row]);
        const QRect line = tagged.visualItemRect(tagged.item(row));
        QVERIFY(line.height() > 4);
        const int y = line.top() + 1;
        int tagLeft = withTags.width();
        while (tagLeft > 0 && withTags.pixelColor(tagLeft - 1, y) == tagFill)
            --tagLeft;
        QVERIFY2(tagLeft < withTags.width() - 10 && tagLeft > width / 3,
                 qPrintable(QString::number(tagLeft)));
        const auto inked = [&](int from, int to) {
            for (int x = from; x < to; ++x)
                for (int yy = line.top(); yy <= line.bottom(); ++yy)
                    if (withTags.pixelColor(x, yy) != base)
                        return true;
            return false;
        };
        QVERIFY2(!inked(tagLeft - margin, tagLeft),
                 qPrintable(QStringLiteral("ink before the tag at %1").arg(tagLeft)));
        QVERIFY2(inked(tagLeft - margin - ellipsis, tagLeft - margin), "no ellipsis before the tag");
        const int cutBefore = tagLeft - margin - ellipsis - widestCharacter;
        const QRect kept(0, line.top(), cutBefore, line.height());
        QCOMPARE(withTags.copy(kept), without.copy(kept));
    }
}

QTEST_MAIN(TestOverlayLabels)
#include "tst_overlay_labels.moc"
