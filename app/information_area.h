#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <vector>

// The panel's read-only text for what the program finds out about the shown record. Its
// lines come in named parts ("record", "pointer", "measure", ...): a part's lines replace
// that part's earlier ones and keep the place where the part first appeared, so each
// feature adds its own lines without knowing the others.
class InformationArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InformationArea(QWidget *parent = nullptr);

    void setLines(const QString &part, const QStringList &lines);
    void setLine(const QString &part, const QString &line) { setLines(part, {line}); }
    void clearPart(const QString &part) { setLines(part, {}); }

    QStringList lines() const;
    QStringList lines(const QString &part) const;

private:
    void showLines();

    std::vector<std::pair<QString, QStringList>> m_parts;
};
