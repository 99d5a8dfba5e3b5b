#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// A symbolic link with a steady name (say /tmp/ttyIR) to the pseudo-terminal, whose own
// name changes from run to run. It is removed again when this object goes.
class PortSymlink {
public:
    PortSymlink() = default;
    ~PortSymlink();
    PortSymlink(const PortSymlink &) = delete;
    PortSymlink &operator=(const PortSymlink &) = delete;

    // Makes path point to target. An existing symbolic link there is replaced; any
    // other file is left alone and reported.
    std::optional<QString> create(const QByteArray &path, const QByteArray &target);

private:
    QByteArray m_path;
    QByteArray m_target;
};
