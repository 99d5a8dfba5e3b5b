#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

// A pseudo-terminal whose slave stands in for the receiver's serial device. The
// simulator keeps the slave open itself, so the master never sees EIO while no reader
// has it open and written bytes wait in the slave's input until someone reads them.
class SimulatorTerminal {
public:
    SimulatorTerminal() = default;
    ~SimulatorTerminal();
    SimulatorTerminal(const SimulatorTerminal &) = delete;
    SimulatorTerminal &operator=(const SimulatorTerminal &) = delete;

    std::optional<QString> open();
    QByteArray slavePath() const { return m_slavePath; }

    enum class Write { Done, Stopped, Failed };
    // Writes every byte, waiting while the slave's input is full. Failed sets the error.
    Write writeAll(QByteArrayView bytes);

    // Bytes written that no reader of the slave has taken yet, or -1.
    int unread() const;

    QString errorString() const { return m_error; }

private:
    int m_master = -1;
    int m_slave = -1;
    QByteArray m_slavePath;
    QString m_error;
};
