#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QStringList>

#include <array>

// The information area's sections, in the order they are shown: the window's status (the
// receiver, the list's size), what the record decodes as, the comparison with a reference
// and the re-encoded signal (redone as each record is shown), what a receiver measured,
// then what the user points at, measures or calibrates.
enum class InformationSection {
    Status,
    Record,
    Compare,
    Reencoded,
    Receiver,
    Pointer,
    Measure,
    Calibrate,
    Journal,
    Sending
};
// A new section goes before this line's, and this counts the last.
constexpr std::size_t InformationSectionCount = std::size_t(InformationSection::Sending) + 1;

// The panel's read-only text for what the program finds out about the shown record. Its
// lines come in sections: a section's lines replace that section's earlier ones and stand
// in the section's place, so each feature adds its own lines without knowing the others.
//
// Each line is one block of the document, and a change rewrites only its own section's
// blocks: the pointer's line changes with every mouse move, and laying out the whole text
// again each time would stall the window behind a long decoding.
class InformationArea : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit InformationArea(QWidget *parent = nullptr);

    void setLines(InformationSection section, const QStringList &lines);
    void setLine(InformationSection section, const QString &line) { setLines(section, {line}); }
    void clearSection(InformationSection section) { setLines(section, {}); }

    QStringList lines() const;
    QStringList lines(InformationSection section) const;

private:
    struct Section {
        QStringList lines;
        // How many blocks of the document its lines take: none for no lines, else one a
        // line and one more for each line break a line itself holds.
        int blocks = 0;
    };

    void rewrite(std::size_t index, const QStringList &lines);

    std::array<Section, InformationSectionCount> m_sections;
};
