#pragma once

#include <QString>

#include <exception>

// Runs a handler so that no exception reaches Qt's event loop: what it throws is handed to
// report as text instead.
template <typename Handler, typename Report> void runGuarded(Handler &&handler, Report &&report)
{
    try {
        handler();
    } catch (const std::exception &error) {
        report(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        report(QStringLiteral("Unknown error"));
    }
}
