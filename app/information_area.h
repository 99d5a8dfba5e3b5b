#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <vector>

// The panel's read-only text for what the program finds out about the shown record. Its
// lines come in named sections ("record", "pointer", "measure", ...): a section's lines replace
// that section's earlier ones and keep the place where the section first appeared, so each
// feature adds its own lines without knowing the others.
//
// Each line is one block of the document, and a change rewrites only its own section's
// blocks: the pointer's line changes with every mouse move, and laying out the whole text
// again each time would stall the window behind a long decoding.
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
    struct Section {
        QString name;
        QStringList lines;
        // How many blocks of the document its lines take: none for no lines, else one a
        // line and one more for each line break a line itself holds.
        int blocks = 0;
    };

    void rewrite(std::size_t index, const QStringList &lines);

    std::vector<Section> m_sections;
};
