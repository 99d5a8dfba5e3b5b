/*
 * Finds lircN nodes by name and joins each to the rc directory that holds an entry of the same
 * name, which tells its driver, its protocols and whether it receives. listAll() does this work
 * and the sorting, and list() filters its result. isLircName() applies the same name pattern to a
 * port name without consulting sysfs.
 */
#include "capture/lirc_devices.h"

#include "capture/device_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace LircDevices {

namespace {

const QRegularExpression &lircNodeName()
{
    static const QRegularExpression pattern(QStringLiteral("^lirc(\\d+)$"));
    return pattern;
}

// A file that cannot be opened reads as empty, which callers take as no driver line or no
// protocols.
QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

// rc-core names its driver in the uevent (DRV_NAME, the module's name a user knows:
// gpio_ir_recv, mceusb); the bus's driver link is the fallback.
QString driverOf(const QDir &rc)
{
    const auto lines = readSmallFile(rc.filePath(QStringLiteral("uevent"))).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("DRV_NAME="))
            return QString::fromLocal8Bit(line.mid(9)).trimmed();
    }
    // The last part of the link's target is the driver's name: a target ending in
    // "drivers/gpio_ir_recv" gives "gpio_ir_recv".
    const QFileInfo link(rc.filePath(QStringLiteral("device/driver")));
    if (link.isSymLink())
        return QFileInfo(link.symLinkTarget()).fileName();
    return {};
}

// "other [nec] rc-5" lists every protocol; brackets mark the enabled ones.
QStringList protocolsIn(const QByteArray &text)
{
    QStringList protocols;
    const auto words = text.simplified().split(' ');
    for (QByteArray word : words) {
        // "[nec]" has 5 characters, so the 3 from index 1 leave "nec"; a bare "[]" becomes empty
        // and is skipped below.
        if (word.startsWith('[') && word.endsWith(']'))
            word = word.mid(1, word.size() - 2);
        if (!word.isEmpty())
            protocols << QString::fromLatin1(word);
    }
    return protocols;
}

} // namespace

QList<Device> list(const QString &devRoot, const QString &rcClassRoot)
{
    QList<Device> receivers = listAll(devRoot, rcClassRoot);
    receivers.removeIf([](const Device &device) { return !device.receives; });
    return receivers;
}

QList<Device> listAll(const QString &devRoot, const QString &rcClassRoot)
{
    QList<Device> devices;
    const QDir dev(devRoot);
    const QDir rcClass(rcClassRoot);
    const QStringList rcNames = rcClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    // Device nodes are not regular files, so QDir lists them only with the System filter.
    const QStringList nodes = dev.entryList({QStringLiteral("lirc*")}, QDir::System | QDir::Files);
    for (const QString &node : nodes) {
        // The wildcard also lets through names such as "lircd"; the pattern wants digits, and
        // nothing else, after "lirc".
        if (!lircNodeName().match(node).hasMatch())
            continue;
        Device device{dev.filePath(node), node, {}, {}, true};
        const auto rcName = std::find_if(rcNames.begin(), rcNames.end(), [&](const QString &rc) {
            return QFileInfo::exists(rcClass.filePath(rc + QLatin1Char('/') + node));
        });
        if (rcName != rcNames.end()) {
            const QDir rc(rcClass.filePath(*rcName));
            const QString protocolsPath = rc.filePath(QStringLiteral("protocols"));
            // The file's existence decides, not its content, so a receiver with an empty protocol
            // list still counts as one.
            device.receives = QFileInfo::exists(protocolsPath);
            device.driver = driverOf(rc);
            device.protocols = protocolsIn(readSmallFile(protocolsPath));
            if (!device.driver.isEmpty())
                device.name = QStringLiteral("%1 (%2)").arg(node, device.driver);
        }
        devices << device;
    }
    // The listing comes sorted by name, with lirc10 ahead of lirc2, so the numbers themselves are
    // compared.
    const auto number = [](const Device &device) {
        return lircNodeName().match(QFileInfo(device.path).fileName()).captured(1).toInt();
    };
    std::sort(devices.begin(), devices.end(),
              [&](const Device &a, const Device &b) { return number(a) < number(b); });
    return devices;
}

bool isLircName(const QString &name)
{
    const QString path = DeviceAccess::devicePath(name.trimmed());
    if (lircNodeName().match(QFileInfo(path).fileName()).hasMatch())
        return true;
    // Only a name that does not match by itself is resolved, so "lirc0" is recognised even while
    // unplugged. The canonical path is empty when nothing exists there.
    const QString target = QFileInfo(path).canonicalFilePath();
    return !target.isEmpty() && lircNodeName().match(QFileInfo(target).fileName()).hasMatch();
}

} // namespace LircDevices
