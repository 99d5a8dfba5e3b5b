#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the serial and the kernel IR links share about opening a device node: how a bare
// name maps to a path, and how to tell a user which group may open it.
namespace DeviceAccess {

// A bare name such as "ttyS0" or "lirc0" lives in /dev; a path is taken as it is.
QString devicePath(const QString &name);

// The system's text for an errno value.
QString systemReason(int error);

// The group that owns the file at path; nothing when it cannot be looked at.
std::optional<QString> owningGroup(const QString &path);

// "Permission denied. Your user must be a member of ..." naming group when it is known,
// else the groups that usually own such devices (the first one is the example command's).
QString permissionAdvice(const std::optional<QString> &group, const QStringList &usualGroups);

} // namespace DeviceAccess
