#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <vector>

// The panel's read-only text for what the program finds out about the shown record. Its
// lines come in named sections ("record", "pointer", "measure", ...): a section's lines replace
// that section's earlier ones and keep the place where the section first appeared, so each
// feature adds its own lines without knowing the others.
class InformationArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InformationArea(QWidget *parent = nullptr);

    void setLines(const QString &section, const QStringList &lines);
    void setLine(const QString &section, const QString &line) { setLines(section, {line}); }
    void clearSection(const QString &section) { setLines(section, {}); }

    QStringList lines() const;
    QStringList lines(const QString &section) const;

private:
    void showLines();

    std::vector<std::pair<QString, QStringList>> m_sections;
};
