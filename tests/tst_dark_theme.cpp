#include "app/readable_colour.h"
#include "app/waveform_overlay.h"
#include "app/waveform_view.h"
#include "signal/trace_geometry.h"
#include "window_test.h"

#include <QApplication>
#include <QPalette>
#include <QScrollArea>
#include <QtTest>

#include <functional>

namespace {

// The strongest contrast any pixel of area has with background. Text is anti-aliased, and
// the thin stems of a small font may not ink any pixel fully: a label in a colour that
// meets the ratio shows at least this much, where one in the palette's unchosen colour
// shows next to none.
constexpr double InkedContrast = 4.0;

double strongestContrast(const QImage &image, const QRect &area, const QColor &background)
{
    double strongest = 1.0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            strongest =
                std::max(strongest, ReadableColour::contrastRatio(image.pixelColor(x, y), background));
    return strongest;
}

QPalette darkPalette()
{
    QPalette dark;
    for (const auto &[role, colour] : {std::pair{QPalette::Window, QColor(0x30, 0x30, 0x30)},
                                       {QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8)},
                                       {QPalette::Base, QColor(0x20, 0x20, 0x20)},
                                       {QPalette::Text, QColor(0xf0, 0xf0, 0xf0)},
                                       {QPalette::Button, QColor(0x38, 0x38, 0x38)},
                                       {QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8)},
                                       // Left light, as half-finished dark palettes often do.
                                       {QPalette::AlternateBase, QColor(0xf4, 0xf4, 0xf4)},
                                       {QPalette::Highlight, QColor(0x3d, 0x6e, 0xb4)},
                                       {QPalette::HighlightedText, QColor(0xff, 0xff, 0xff)}})
        dark.setColor(role, colour);
    return dark;
}

} // namespace

// The waveform, its overlay and the list's tags stay readable whatever the palette.
class TestDarkTheme : public WindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(settingsReset()); }
    void cleanup()
    {
        closeWindowAndReceiver();
        qApp->setStyleSheet(QString());
        QApplication::setPalette(m_lightPalette);
    }

    void readableColourMeetsTheRatio_data();
    void readableColourMeetsTheRatio();
    void fieldColoursReadOnLightAndDark();
    void themesKeepEverythingReadable_data();
    void themesKeepEverythingReadable();

private:
    QPalette m_lightPalette = QApplication::palette();
};

void TestDarkTheme::readableColourMeetsTheRatio_data()
{
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("wanted");
    QTest::addColumn<bool>("keptAsItIs");
    QTest::newRow("black on white") << QColor(Qt::white) << QColor(Qt::black) << true;
    QTest::newRow("white on white") << QColor(Qt::white) << QColor(Qt::white) << false;
    QTest::newRow("light grey text on a light window")
        << QColor(0xef, 0xef, 0xef) << QColor(0xd0, 0xd0, 0xd0) << false;
    QTest::newRow("light text on a dark window")
        << QColor(0x30, 0x30, 0x30) << QColor(0xe8, 0xe8, 0xe8) << true;
    QTest::newRow("black on a dark window") << QColor(0x30, 0x30, 0x30) << QColor(Qt::black) << false;
    QTest::newRow("green on white") << QColor(Qt::white) << QColor(40, 175, 80) << false;
    QTest::newRow("blue on mid grey") << QColor(0x77, 0x77, 0x77) << QColor(Qt::blue) << false;
    QTest::newRow("grey on the grey both extremes barely read on")
        << QColor(0x76, 0x76, 0x76) << QColor(0x76, 0x76, 0x76) << false;
}

void TestDarkTheme::readableColourMeetsTheRatio()
{
    QFETCH(QColor, background);
    QFETCH(QColor, wanted);
    QFETCH(bool, keptAsItIs);
    const QColor readable = ReadableColour::on(background, wanted);
    QVERIFY2(ReadableColour::contrastRatio(background, readable) >= ReadableColour::MinimumContrast,
             qPrintable(readable.name()));
    QCOMPARE(readable == wanted, keptAsItIs);
    // A colour made readable keeps its hue where it has one.
    if (!keptAsItIs && wanted.hslSaturation() > 0 && readable.lightness() > 0 && readable.lightness() < 255)
        QVERIFY(std::abs(readable.hslHue() - wanted.hslHue()) <= 2);
    QCOMPARE(ReadableColour::contrastRatio(Qt::black, Qt::white), 21.0);
}

void TestDarkTheme::fieldColoursReadOnLightAndDark()
{
    for (const QColor &background :
         {QColor(Qt::white), QColor(0xef, 0xef, 0xef), QColor(0x30, 0x30, 0x30), QColor(Qt::black)}) {
        for (const char *field :
             {"header", "address", "command", "check", "toggle", "repeat", "stop", "data"}) {
            const QColor colour = WaveformOverlay::fieldColour(QLatin1String(field), background);
            QVERIFY2(ReadableColour::contrastRatio(background, colour) >= ReadableColour::MinimumContrast,
                     qPrintable(QStringLiteral("%1 on %2").arg(QLatin1String(field), background.name())));
        }
    }
}

void TestDarkTheme::themesKeepEverythingReadable_data()
{
    QTest::addColumn<bool>("darkPalette");
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("dark palette") << true << QString();
    QTest::newRow("dark style sheet")
        << false << QStringLiteral("QWidget { background-color: #262626; color: #dddddd; }");
}

void TestDarkTheme::themesKeepEverythingReadable()
{
    QFETCH(bool, darkPalette);
    QFETCH(QString, styleSheet);
    if (darkPalette)
        QApplication::setPalette(::darkPalette());
    qApp->setStyleSheet(styleSheet);
    QVERIFY(openWindow());

    // The waveform is drawn on the window's colour as the window shows it, in ink that reads on it.
    const QColor window = m_window->palette().color(QPalette::Window);
    QVERIFY2(ReadableColour::isDark(window), qPrintable(window.name()));
    const Waveform &waveform = m_window->waveform();
    QCOMPARE(waveform.background(), window);
    QVERIFY(ReadableColour::contrastRatio(waveform.ink(), window) >= ReadableColour::MinimumContrast);
    QVERIFY(waveform.image().pixelColor(0, 0) == window);
    QVERIFY(strongestContrast(waveform.image(), QRect(0, TraceGeometry::OutlineMarkTop, 400, 150), window)
            >= InkedContrast);

    // The ruler's labels, at actual size and drawn at another scale.
    for (const std::function<void()> &scale :
         {std::function<void()>([] {}), std::function<void()>([this] { view()->zoomIn(); })}) {
        scale();
        const int left = view()->columnAtViewport(0);
        const QImage shown =
            view()->grab(QRect(left, 0, frame()->viewport()->width(), view()->height())).toImage();
        const QRect ruler(0, 0, shown.width(), TraceGeometry::RulerBottom - 12);
        QVERIFY(strongestContrast(shown, ruler, window) >= InkedContrast);
        QVERIFY(strongestContrast(shown, QRect(0, TraceGeometry::OutlineMarkTop, shown.width(), 150), window)
                >= InkedContrast);
    }

    // A line's tag reads on the box it is drawn in, on the selected line and another.
    QListView *lines = list();
    const int right = lines->viewport()->width();
    const QImage image = lines->viewport()->grab().toImage();
    for (const int line : {0, 1}) {
        const QRect row = lines->visualRect(lines->model()->index(line, 0));
        const QColor tagFill = image.pixelColor(right - 2, row.top());
        // The box runs left as far as its fill along the line's top row, where no glyph reaches.
        int boxLeft = right - 2;
        while (boxLeft > 0 && image.pixelColor(boxLeft - 1, row.top()) == tagFill)
            --boxLeft;
        QVERIFY(right - boxLeft > 20);
        QVERIFY(strongestContrast(image, QRect(boxLeft, row.top(), right - boxLeft, row.height()), tagFill)
                >= InkedContrast);
    }
}

QTEST_MAIN(TestDarkTheme)
#include "tst_dark_theme.moc"
