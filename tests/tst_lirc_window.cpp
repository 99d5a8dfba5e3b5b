#include "app/information_area.h"
#include "app/port_chooser.h"
#include "app/record_list_model.h"
#include "capture/lirc_link.h"
#include "window_test.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <linux/lirc.h>
#include <sys/socket.h>
#include <unistd.h>

// The window with a kernel IR receiver: the test plays the kernel on one end of a socket
// pair, the kernel link reads the other as if it had opened /dev/lircN.
class TestLircWindow : public WindowTest {
    Q_OBJECT

private slots:
    void init() { QVERIFY(openWindow()); }
    void cleanup()
    {
        m_window.reset();
        if (m_kernel >= 0)
            ::close(m_kernel);
        m_kernel = -1;
    }

    void captureBecomesSelectedDrawnLine();
    void missingKernelDeviceIsReportedByTheKernelLink();
    void chooserListsKernelDevicesAndAppliesTheirPath();

private:
    static QByteArray words(std::initializer_list<quint32> list)
    {
        QByteArray bytes;
        for (quint32 word : list)
            bytes.append(reinterpret_cast<const char *>(&word), sizeof word);
        return bytes;
    }
    bool send(const QByteArray &bytes)
    {
        return ::write(m_kernel, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    int m_kernel = -1;
};

void TestLircWindow::captureBecomesSelectedDrawnLine()
{
    choosePort(QStringLiteral("/dev/lirc0"));
    QVERIFY(m_dialogs->boxes.isEmpty());
    int ends[2];
    QVERIFY(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0);
    m_kernel = ends[1];
    control<LircLink>("KernelIrLink")->adoptDescriptor(ends[0]);
    // Connect finds the chosen kernel link open and shows it so.
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsOpen());

    // At the default unit of 23.2 µs: 9000 µs is 388 units, 4500 µs 194, 560 µs 24.
    const QByteArray expected = " 33156 194 32792 32767 ";
    QVERIFY(send(words({LIRC_MODE2_SPACE | 500000, LIRC_MODE2_PULSE | 9000, LIRC_MODE2_SPACE | 4500,
                        LIRC_MODE2_PULSE | 560, LIRC_MODE2_FREQUENCY | 38000, LIRC_MODE2_SPACE | 30000,
                        LIRC_MODE2_TIMEOUT | 125000})));
    QTRY_COMPARE(lineCount(), 3);
    QCOMPARE(m_window->recordAt(2), expected);
    QCOMPARE(lineText(2), QString::fromLatin1(expected));
    QCOMPARE(selectedRow(), 2);
    QCOMPARE(m_window->CurrentRecord, expected);
    QCOMPARE(QApplication::focusWidget(), list());
    QCOMPARE(m_window->waveform().image(), drawingOf(expected));
    QCOMPARE(m_window->records().carrierHzAt(2), 38000);
    QVERIFY(!m_window->records().overflowAt(2));
    QCOMPARE(m_window->records().carrierHzAt(0), 0);
    const auto measured = [this] {
        return control<InformationArea>("InformationArea")->lines(InformationSection::Receiver);
    };
    QCOMPARE(measured(), QStringList{QStringLiteral("Carrier 38.0 kHz, measured by the receiver")});

    // A carrier told after the signal goes to its line; an overflow marks the line.
    QVERIFY(send(words({LIRC_MODE2_PULSE | 2320, LIRC_MODE2_TIMEOUT, LIRC_MODE2_FREQUENCY | 36000,
                        LIRC_MODE2_PULSE | 232, LIRC_MODE2_SPACE | 464, LIRC_MODE2_OVERFLOW})));
    QTRY_COMPARE(lineCount(), 5);
    QTRY_COMPARE(m_window->records().carrierHzAt(3), 36000);
    QCOMPARE(m_window->recordAt(3), QByteArray(" 32868 32767 "));
    QCOMPARE(m_window->recordAt(4), QByteArray(" 32778 32767 "));
    QVERIFY(m_window->records().overflowAt(4));
    QCOMPARE(m_window->records().carrierHzAt(4), 0);
    QCOMPARE(selectedRow(), 4);
    QVERIFY(m_dialogs->boxes.isEmpty());
    QCOMPARE(measured(), QStringList{QStringLiteral(
                             "Receiver overflow: samples were lost; the capture is kept as received")});
    // A line the receiver measured nothing for shows nothing of the kind.
    setCurrentRow(0);
    QVERIFY(measured().isEmpty());
    setCurrentRow(4);

    // The device goes away: said once, Connect enabled again, no spinning.
    ::close(m_kernel);
    m_kernel = -1;
    QTRY_VERIFY(showsClosed());
    QVERIFY2(cpuSecondsWhileRunning(300) < 0.15, "busy loop after the device was lost");
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QCOMPARE(m_dialogs->boxes.constFirst().caption, QStringLiteral("Kesmora"));
    QVERIFY2(m_dialogs->boxes.constFirst().text.contains(QStringLiteral("/dev/lirc0")),
             qPrintable(m_dialogs->boxes.constFirst().text));
    QCOMPARE(lineCount(), 5);
}

void TestLircWindow::missingKernelDeviceIsReportedByTheKernelLink()
{
    const QString missing = QStringLiteral("/dev/kesmora-no-such-dir/lirc0");
    choosePort(missing);
    control<QPushButton>("ButtonConnect")->click();
    QVERIFY(showsClosed());
    QCOMPARE(m_dialogs->boxes.size(), 1);
    const QString text = m_dialogs->boxes.constFirst().text;
    QVERIFY2(text.startsWith(QStringLiteral("Cannot open %1: there is no such device").arg(missing)),
             qPrintable(text));
}

void TestLircWindow::chooserListsKernelDevicesAndAppliesTheirPath()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString dev = root.filePath(QStringLiteral("dev"));
    const QString rc = root.filePath(QStringLiteral("rc/rc0"));
    QVERIFY(QDir().mkpath(dev) && QDir().mkpath(rc + QStringLiteral("/lirc0")));
    QVERIFY(writeFile(dev + QStringLiteral("/lirc0"), {}));
    QVERIFY(writeFile(rc + QStringLiteral("/protocols"), "[nec] rc-5\n"));
    QVERIFY(writeFile(rc + QStringLiteral("/uevent"), "DRV_NAME=gpio_ir_recv\n"));

    auto *chooser = control<PortChooser>("ComComboBox1");
    chooser->setKernelDeviceRoots(dev, root.filePath(QStringLiteral("rc")));
    chooser->refreshPorts();
    const int entry = chooser->findText(QStringLiteral("lirc0 (gpio_ir_recv)"));
    QVERIFY(entry >= 0);
    QCOMPARE(entry, chooser->count() - 1);
    QCOMPARE(chooser->itemData(entry, Qt::ToolTipRole).toString(), QStringLiteral("nec, rc-5"));

    // Typing the entry's text, or its path, and Enter choose the device's path, which the
    // kernel link then opens. The keys go to the chooser, which has the keyboard focus
    // and hands them to its field.
    QSignalSpy chosen(chooser, &PortChooser::portChosen);
    const auto typeIntoChooser = [&](const QString &text) {
        chooser->setFocus();
        chooser->lineEdit()->selectAll();
        QTest::keyClicks(chooser, text);
        QTest::keyClick(chooser, Qt::Key_Return);
    };
    typeIntoChooser(QStringLiteral("lirc0 (gpio_ir_recv)"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), dev + QStringLiteral("/lirc0"));
    typeIntoChooser(QStringLiteral("lirc0 (gpio_ir_recv)"));
    typeIntoChooser(dev + QStringLiteral("/lirc0"));
    QCOMPARE(chosen.size(), 3);
    QCOMPARE(chosen.at(2).at(0).toString(), dev + QStringLiteral("/lirc0"));
    QCOMPARE(chooser->currentText(), QStringLiteral("lirc0 (gpio_ir_recv)"));
    control<QPushButton>("ButtonConnect")->click();
    QCOMPARE(m_dialogs->boxes.size(), 1);
    QVERIFY2(m_dialogs->boxes.constFirst().text.contains(QStringLiteral("not a kernel IR device")),
             qPrintable(m_dialogs->boxes.constFirst().text));
}

QTEST_MAIN(TestLircWindow)
#include "tst_lirc_window.moc"
