/*
 * Opens a LIRC device, checks that it can deliver mode2 timings and gives its descriptor to a
 * Mode2Reader, whose signals are passed on as the link's own. open() and adoptDescriptor() both
 * finish in start(), which sets descriptor, reader and state together, and close() undoes all
 * three. When reading ends, onEnded() closes the link and then reports the loss.
 */
#include "capture/lirc_link.h"

#include "capture/device_access.h"

#include <QFile>

#include <fcntl.h>
#include <linux/lirc.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

using DeviceAccess::devicePath;
using DeviceAccess::systemReason;

// open() asks for reading only, so a group that may read the device is enough.
constexpr bool NeedsWrite = false;

QString openFailure(const QString &path, int cause)
{
    return QStringLiteral("Cannot open %1: ").arg(path)
           + DeviceAccess::lircOpenFailure(path, cause, NeedsWrite, QStringLiteral("receiver"));
}

QString lossMessage(const QString &path, int errorNumber)
{
    // The reader passes 0 for an end of file, which has no errno text of its own.
    const bool gone = errorNumber == 0 || errorNumber == ENODEV || errorNumber == ENXIO;
    const QString reason =
        gone ? QStringLiteral("the device is gone (unplugged or removed)") : systemReason(errorNumber);
    return QStringLiteral("Lost the connection to %1: %2. The link is closed; connect again "
                          "once the receiver is back.")
        .arg(path, reason);
}

} // namespace

LircLink::LircLink(QObject *parent)
    : DeviceLink(QString(), parent)
{
}

bool LircLink::Connected() const
{
    return m_state != State::Closed;
}

LircLink::~LircLink()
{
    // The base destructor could not do this: by then the override is gone, and the descriptor
    // would stay open.
    close();
}

void LircLink::adoptDescriptor(int descriptor, quint32 timeoutUs)
{
    // Releases a device still open, whose descriptor and reader start() would overwrite. The new
    // descriptor is made non-blocking because the reader reads repeatedly per wake-up until
    // nothing is left, and a blocking read would stall the event loop.
    close();
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    start(descriptor, timeoutUs);
}

std::optional<QString> LircLink::open()
{
    if (portName().isEmpty())
        return fail(QStringLiteral("No IR device is chosen."));
    const QString path = devicePath(portName());
    // Read only: receiving needs no more, and a transmitter on the same device stays
    // free for other programs.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return fail(openFailure(path, errno));
    // For failures before start(): m_descriptor is not set yet, so close() would not release this
    // descriptor. Callers build the reason first, so ::close() cannot disturb the errno it
    // describes.
    const auto refuse = [&](const QString &reason) {
        ::close(descriptor);
        return fail(QStringLiteral("Cannot open %1: %2").arg(path, reason));
    };

    quint32 features = 0;
    if (::ioctl(descriptor, LIRC_GET_FEATURES, &features) != 0) {
        const int cause = errno;
        if (cause == ENOTTY || cause == EINVAL)
            return refuse(QStringLiteral("it is not a kernel IR device (no LIRC interface)."));
        return refuse(systemReason(cause));
    }
    if (!(features & LIRC_CAN_REC_MODE2))
        return refuse(QStringLiteral("the device cannot receive raw IR timings (mode2); it may be "
                                     "a transmitter only."));
    quint32 mode = LIRC_MODE_MODE2;
    if (::ioctl(descriptor, LIRC_SET_REC_MODE, &mode) != 0)
        return refuse(QStringLiteral("the device refuses to receive raw IR timings (mode2): %1.")
                          .arg(systemReason(errno)));

    // A timeout of 0 would turn off the reader's check for over-long spaces, and a device that
    // sends no timeout word would then never finish a signal.
    quint32 timeoutUs = 0;
    if (::ioctl(descriptor, LIRC_GET_REC_TIMEOUT, &timeoutUs) != 0 || timeoutUs == 0)
        timeoutUs = Mode2Reader::DefaultTimeoutUs;
    if (features & LIRC_CAN_MEASURE_CARRIER) {
        quint32 on = 1;
        m_measuringCarrier = ::ioctl(descriptor, LIRC_SET_MEASURE_CARRIER_MODE, &on) == 0;
    }
    start(descriptor, timeoutUs);
    return std::nullopt;
}

void LircLink::start(int descriptor, quint32 timeoutUs)
{
    m_descriptor = descriptor;
    // The reader only borrows the descriptor; close() is what closes it.
    m_reader = new Mode2Reader(descriptor, this);
    m_reader->setTimeoutUs(timeoutUs);
    connect(m_reader, &Mode2Reader::captured, this, &LircLink::captured);
    connect(m_reader, &Mode2Reader::carrierMeasured, this, &LircLink::carrierMeasured);
    connect(m_reader, &Mode2Reader::ended, this, &LircLink::onEnded);
    m_state = State::Open;
}

void LircLink::close()
{
    m_state = State::Closed;
    if (m_reader) {
        // A handler of the reader's own signal may be closing the link: the reader
        // stops at once and is deleted once it has returned.
        m_reader->stop();
        // The reader emits its last capture before ended(). If a handler of that capture closes
        // the link and connects again, a connection left in place would let the old reader's
        // ended() close the new link.
        m_reader->disconnect(this);
        m_reader->deleteLater();
        m_reader = nullptr;
    }
    if (m_descriptor >= 0) {
        if (m_measuringCarrier) {
            quint32 off = 0;
            ::ioctl(m_descriptor, LIRC_SET_MEASURE_CARRIER_MODE, &off);
        }
        ::close(m_descriptor);
    }
    // Marks the descriptor as released, so a repeated close(), as in the destructor, cannot close
    // a number the system has since reused.
    m_descriptor = -1;
    m_measuringCarrier = false;
}

void LircLink::onEnded(int errorNumber)
{
    if (m_state != State::Open)
        return;
    // Closed before anyone hears of it, so a handler may connect again at once.
    close();
    m_errorString = lossMessage(devicePath(portName()), errorNumber);
    emit deviceLost(m_errorString);
}
