/*
 * Turns the text of an IRP notation into a Protocol tree, or into an error position and message.
 * parse() runs one Parser, whose methods share the cursor m_at, the general settings and the table
 * of names. The settings are read first, because durations given as numbers are converted to
 * microseconds on the spot; the coded stream, the definitions and the parameters follow. A
 * mismatch throws a Failure, which ends the parse unless a method trying one of two readings
 * catches it and moves the cursor back. The lookups and the unit conversion at the end serve the
 * finished Protocol.
 */
#include "irp/irp.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

// A recursive-descent parser working on characters, so each construct can decide how to
// read what follows it: `<` opens a bit coding where an item may start but is "less than"
// inside an expression, and `(` opens either a stream or a parenthesised bit-field value.
namespace Irp {

namespace {

// Thrown by fail(). item() and bitFieldFollows() catch it to try another reading, and parse()
// catches it to report it. The position is an index into the notation's text.
struct Failure {
    int position;
    QString message;
};

// Deeper nesting than this is no real protocol and would only exhaust the stack.
constexpr int MaxDepth = 64;

class Parser {
public:
    explicit Parser(const QString &text)
        : m_text(text)
    {
    }

    // Runs once for a Parser, since it moves m_names out at the end.
    Protocol protocol()
    {
        Protocol result;
        skipSpace();
        if (peek() == '{')
            result.general = generalSettings();
        // Durations take their unit and carrier from m_general, so it has to be set before
        // codedStream() runs. Without a settings block the defaults of GeneralSettings apply: 38
        // kHz and a unit of 1 µs.
        m_general = result.general;
        if (peek() != '<')
            fail(QStringLiteral("a bit coding <...> is expected"));
        result.stream = codedStream();
        // Several blocks may follow one another; their definitions go into one list.
        while (peek() == '{')
            definitions(result.definitions);
        if (peek() == '[')
            parameterList(result.parameters);
        if (m_at < m_text.size())
            fail(QStringLiteral("unexpected '%1' after the protocol").arg(m_text[m_at]));
        // The table of names is complete only now, since definitions and parameters can add names
        // the stream does not use. Both index tables are sized to match it, with -1 for a name
        // that has no entry.
        result.names = std::move(m_names);
        result.definitionAt.assign(result.names.size(), -1);
        result.parameterAt.assign(result.names.size(), -1);
        // The first of a name's definitions or parameters counts, as a search by name finds it.
        for (size_t i = result.definitions.size(); i-- > 0;)
            result.definitionAt[size_t(result.definitions[i].slot)] = int(i);
        // Walking backwards writes the lowest index last: a name at 0 and 2 gets 2 first and then
        // 0.
        for (size_t i = result.parameters.size(); i-- > 0;)
            result.parameterAt[size_t(result.parameters[i].slot)] = int(i);
        return result;
    }

private:
    // A reference, so the text must outlive the Parser.
    const QString &m_text;
    // A name's slot is its index here. Names are only appended, so slots already stored in the
    // tree stay valid, even when a reading that added a name is dropped.
    std::vector<QString> m_names;
    GeneralSettings m_general;

    int slotOf(const QString &name)
    {
        const auto found = std::find(m_names.begin(), m_names.end(), name);
        if (found != m_names.end())
            return int(found - m_names.begin());
        m_names.push_back(name);
        return int(m_names.size() - 1);
    }
    // accept(), name() and integer() leave the cursor past any space, so the next reader starts on
    // a token. number() and acceptSuffix() do not, because a unit letter has to touch its number.
    int m_at = 0;
    int m_depth = 0;

    // Counts open calls rather than brackets. In an expression each bracket costs two levels, one
    // in unary() and one in primary(), so a definition's value can hold 31 nested pairs: 2 * (31 +
    // 1) = 64.
    struct DepthGuard {
        Parser &parser;
        explicit DepthGuard(Parser &p)
            : parser(p)
        {
            if (++parser.m_depth > MaxDepth)
                parser.fail(QStringLiteral("nested too deeply"));
        }
        ~DepthGuard() { --parser.m_depth; }
    };

    // The error is placed where the cursor stands, so a caller that wants to point at the start of
    // a bad number moves m_at back first.
    [[noreturn]] void fail(const QString &message) const { throw Failure{m_at, message}; }

    void skipSpace()
    {
        while (m_at < m_text.size() && m_text[m_at].isSpace())
            ++m_at;
    }

    // Past the end this gives a null character, which is no digit, letter or operator, so the
    // reading loops stop there without a length check of their own.
    QChar peek(int ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : QChar(); }

    // Takes `token` when the text continues with it; the space after it is skipped.
    bool accept(const char *token)
    {
        const QLatin1String wanted(token);
        // Only the characters of the token are compared, not what follows them, so where one token
        // begins another the caller has to try the longer one first.
        if (!QStringView(m_text).mid(m_at).startsWith(wanted))
            return false;
        m_at += int(wanted.size());
        skipSpace();
        return true;
    }

    void expect(const char *token)
    {
        if (!accept(token))
            fail(QStringLiteral("'%1' is expected").arg(QLatin1String(token)));
    }

    static bool isNameStart(QChar c) { return c.isLetter() || c == '_'; }
    static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

    QString name()
    {
        if (!isNameStart(peek()))
            fail(QStringLiteral("a name is expected"));
        const int start = m_at;
        while (isNameChar(peek()))
            ++m_at;
        const QString result = m_text.mid(start, m_at - start);
        skipSpace();
        return result;
    }

    // A number with an optional fraction, or a hexadecimal or binary integer. The letter
    // right after it (a unit such as k, u, m) is left for the caller.
    double number(bool *isInteger = nullptr)
    {
        const int start = m_at;
        // 0x1F gives 31 and 0b101 gives 5. A 0 followed by anything else is read as a decimal
        // number below.
        if (peek() == '0' && (peek(1) == 'x' || peek(1) == 'X' || peek(1) == 'b' || peek(1) == 'B')) {
            const int base = peek(1).toLower() == 'x' ? 16 : 2;
            m_at += 2;
            const int digits = m_at;
            while (base == 16 ? isHexDigit(peek()) : (peek() == '0' || peek() == '1'))
                ++m_at;
            bool ok = false;
            const qulonglong value = m_text.mid(digits, m_at - digits).toULongLong(&ok, base);
            // The conversion fails when no digit follows the prefix or when the value needs more
            // than 64 bits; the second test refuses what a qint64 cannot hold. The cursor goes
            // back so that the error points at the prefix.
            if (!ok || value > qulonglong(std::numeric_limits<qint64>::max())) {
                m_at = start;
                fail(QStringLiteral("a number is expected"));
            }
            if (isInteger)
                *isInteger = true;
            return double(value);
        }
        while (peek().isDigit())
            ++m_at;
        bool integer = true;
        // The digit after the point is required so that `0..255` in a parameter's range stops
        // after the 0 and leaves `..` for parameterList().
        if (peek() == '.' && peek(1).isDigit()) {
            integer = false;
            ++m_at;
            while (peek().isDigit())
                ++m_at;
        }
        if (m_at == start)
            fail(QStringLiteral("a number is expected"));
        if (isInteger)
            *isInteger = integer;
        return m_text.mid(start, m_at - start).toDouble();
    }

    static bool isHexDigit(QChar c) { return c.isDigit() || (c.toLower() >= 'a' && c.toLower() <= 'f'); }

    // Refuses a fraction rather than rounding it, which bitFieldFollows() relies on. No sign is
    // read, so a leading `-` is the caller's to handle.
    qint64 integer()
    {
        const int start = m_at;
        bool isInteger = false;
        const double value = number(&isInteger);
        if (!isInteger || value > double(std::numeric_limits<qint64>::max())) {
            m_at = start;
            fail(QStringLiteral("a whole number is expected"));
        }
        skipSpace();
        return qint64(value);
    }

    // A unit letter glued to the number before it, and not the start of a longer name.
    bool acceptSuffix(char letter)
    {
        // `1p` yields the unit p, while in `1pt` the letter is left alone because a longer name
        // starts there.
        if (peek() != letter || isNameChar(peek(1)))
            return false;
        ++m_at;
        return true;
    }

    // {38.4k,564,msb,33%} in any order; a unit in carrier periods ({36k,1p}) is worked out
    // once the carrier is known.
    GeneralSettings generalSettings()
    {
        GeneralSettings settings;
        // Held back until the list is read, because the carrier may come after it, as in {1p,36k}.
        std::optional<double> unitPeriods;
        expect("{");
        if (accept("}"))
            return settings;
        do {
            if (accept("msb")) {
                settings.msbFirst = true;
            } else if (accept("lsb")) {
                settings.msbFirst = false;
            } else {
                const int start = m_at;
                const double value = number();
                if (acceptSuffix('k')) {
                    settings.carrierHz = value * 1000;
                } else if (accept("%")) {
                    if (value <= 0 || value > 100)
                        fail(QStringLiteral("a duty cycle is between 0 and 100 %"));
                    settings.dutyCyclePercent = value;
                } else {
                    // A bare number and one with `u` mean the same, microseconds, so the result of
                    // looking for `u` is not needed.
                    const bool periods = acceptSuffix('p');
                    if (!periods)
                        acceptSuffix('u');
                    if (value <= 0) {
                        m_at = start;
                        fail(QStringLiteral("the time unit must be positive"));
                    }
                    if (periods)
                        unitPeriods = value;
                    else
                        settings.unitUs = value;
                }
                skipSpace();
            }
        } while (accept(","));
        // {36k,1p} gives 1 * 1e6 / 36000, about 27.8 µs; {1p} alone uses the default 38 kHz and
        // gives about 26.3 µs. A carrier of `0k` is refused here, before the division.
        if (unitPeriods) {
            if (settings.carrierHz <= 0)
                fail(QStringLiteral("a time unit in carrier periods without a carrier"));
            settings.unitUs = *unitPeriods * 1e6 / settings.carrierHz;
        }
        expect("}");
        return settings;
    }

    // A flash, a gap (leading '-') or an extent (leading '^'), in units, u, m or p.
    Duration duration()
    {
        Duration d;
        if (accept("^"))
            d.kind = Duration::Kind::Extent;
        else if (accept("-"))
            d.kind = Duration::Kind::Gap;
        // A name has no value while parsing, so fixedUs stays empty and the unit stays Units. A
        // unit letter cannot follow, as it would be read as part of the name.
        if (isNameStart(peek())) {
            d.name = name();
            d.slot = slotOf(d.name);
            return d;
        }
        d.amount = number();
        if (acceptSuffix('u'))
            d.unit = Duration::Unit::Microseconds;
        else if (acceptSuffix('m'))
            d.unit = Duration::Unit::Milliseconds;
        else if (acceptSuffix('p'))
            d.unit = Duration::Unit::CarrierPeriods;
        skipSpace();
        // With a unit of 564, `-3` gives 1692 µs and `-3m` gives 3000 µs. The amount carries no
        // sign; the kind alone tells a gap from a flash.
        d.fixedUs = microseconds(d.amount, d.unit, m_general);
        return d;
    }

    BitCoding bitCoding()
    {
        DepthGuard guard(*this);
        BitCoding coding;
        expect("<");
        do {
            std::vector<Duration> symbol;
            std::vector<Definition> assignments;
            do {
                if (Definition assignment; symbolAssignment(assignment)) {
                    // In a do-while loop `continue` jumps to the condition, so the comma after an
                    // assignment is still taken.
                    assignments.push_back(std::move(assignment));
                    continue;
                }
                // The assignments take effect once the symbol is sent, so they close it.
                if (!assignments.empty())
                    fail(QStringLiteral("a bit coding symbol's durations come before its assignments"));
                symbol.push_back(duration());
                if (symbol.back().kind == Duration::Kind::Extent)
                    fail(QStringLiteral("a bit coding symbol cannot hold an extent"));
            } while (accept(","));
            if (symbol.empty())
                fail(QStringLiteral("a bit coding symbol has no duration"));
            // Both lists grow together, with an empty assignment list where a symbol has none, so
            // one index serves both.
            coding.symbols.push_back(std::move(symbol));
            coding.assignments.push_back(std::move(assignments));
        } while (accept("|"));
        expect(">");
        // A power of two lets each symbol stand for a whole number of bits, from one to four.
        const size_t count = coding.symbols.size();
        if (count != 2 && count != 4 && count != 8 && count != 16)
            fail(QStringLiteral("a bit coding has 2, 4, 8 or 16 symbols, not %1").arg(count));
        return coding;
    }

    // `|` and `>` end a bit coding symbol, so a value assigned there binds no looser than a
    // shift; one using a comparison or a bitwise operator is written in parentheses.
    static size_t shiftLevel()
    {
        // With the present table this finds level 7. The search needs ShiftLeft to be the first
        // operator of its row; otherwise the loop would run past the end of the table.
        size_t level = 0;
        while (levels()[level].operators.front().second != Operator::ShiftLeft)
            ++level;
        return level;
    }

    // `zeroGap=2` in a bit coding symbol; nothing is taken when the text holds a duration.
    bool symbolAssignment(Definition &into)
    {
        if (!isNameStart(peek()))
            return false;
        const int start = m_at;
        const QString assigned = name();
        // A name without `=` is a duration, so the cursor returns to its start for duration() to
        // read it again. The slot is requested only after this test.
        if (peek() != '=' || peek(1) == '=') {
            m_at = start;
            return false;
        }
        expect("=");
        into.name = assigned;
        into.slot = slotOf(assigned);
        into.value = expression(shiftLevel());
        return true;
    }

    Stream codedStream()
    {
        BitCoding coding = bitCoding();
        if (peek() != '(')
            fail(QStringLiteral("'(' is expected after the bit coding"));
        Stream stream = parenthesisedStream();
        stream.bitCoding = std::move(coding);
        return stream;
    }

    Stream parenthesisedStream()
    {
        DepthGuard guard(*this);
        Stream stream;
        expect("(");
        // An empty stream `()` is accepted.
        if (!accept(")")) {
            do
                stream.items.push_back(item());
            while (accept(","));
            expect(")");
        }
        stream.repetition = repetition();
        return stream;
    }

    Repetition repetition()
    {
        if (accept("*"))
            return {0, true};
        if (accept("+"))
            return {1, true};
        // `3` gives exactly three times and `3+` three or more. When nothing follows the bracket,
        // the default Repetition sends the stream once.
        if (peek().isDigit()) {
            const qint64 count = integer();
            if (count > 1000)
                fail(QStringLiteral("a repetition of more than 1000"));
            return {int(count), accept("+")};
        }
        return {};
    }

    // The order of the tests matters, since a name can start an assignment, a bit field or a
    // duration. Each possibility is checked before falling back to the next, and the duration
    // comes last.
    Item item()
    {
        Item item;
        item.position = m_at;
        const QChar c = peek();
        if (c == '<') {
            item.kind = Item::Kind::Stream;
            item.stream = std::make_shared<Stream>(codedStream());
            return item;
        }
        if (c == '^' || c == '-') {
            item.duration = duration();
            return item;
        }
        if (c == '(') {
            // `(D^S^F):8` is a bit field; any other parenthesis opens a stream.
            const int start = m_at;
            Failure asField{0, QString()};
            try {
                // In `(16,-8)` this fails at the comma, where the bracket should close, and in
                // `(A)` at the missing colon. Both are then read as streams.
                ExpressionPtr field = bitField();
                item.kind = Item::Kind::BitField;
                item.expression = std::move(field);
                return item;
            } catch (const Failure &failure) {
                // Kept for comparison in case the stream reading fails too. In `(16,-8,?)` the
                // field stops at index 3 and the stream at index 7, so the stream's message is the
                // one reported.
                asField = failure;
                // Only the cursor goes back. Names met by the dropped reading stay in m_names, and
                // the stream reading finds them there under the same slots.
                m_at = start;
            }
            try {
                item.kind = Item::Kind::Stream;
                item.stream = std::make_shared<Stream>(parenthesisedStream());
            } catch (const Failure &asStream) {
                // The reading that got further is the one the writer meant.
                throw asStream.position >= asField.position ? asStream : asField;
            }
            return item;
        }
        if (isNameStart(c)) {
            const int start = m_at;
            const QString assigned = name();
            if (peek() == '=' && peek(1) != '=') {
                expect("=");
                item.kind = Item::Kind::Assignment;
                item.name = assigned;
                item.slot = slotOf(assigned);
                item.expression = expression();
                return item;
            }
            // name() has moved past the name, which the bit field and duration readings below need
            // to see again.
            m_at = start;
        }
        if (c == '~' || ((isNameStart(c) || c.isDigit()) && bitFieldFollows())) {
            item.kind = Item::Kind::BitField;
            item.expression = bitField();
            if (item.expression->infinite)
                fail(QStringLiteral("a bit field without a width cannot be sent"));
            return item;
        }
        if (isNameStart(c) || c.isDigit()) {
            item.duration = duration();
            return item;
        }
        fail(QStringLiteral("a duration, bit field, assignment or stream is expected"));
    }

    // Whether the number or name here is a bit field's value (`16:8`) rather than a
    // duration (`16`); nothing is taken.
    bool bitFieldFollows()
    {
        const int start = m_at;
        bool follows = false;
        try {
            // Run only to see where the cursor ends up; the node is dropped. `16u` leaves the `u`
            // and `1.5` throws in integer(), so both count as durations.
            primary();
            follows = peek() == ':';
        } catch (const Failure &) {
            follows = false;
        }
        m_at = start;
        return follows;
    }

    // `~V:w:o` at an item's place.
    ExpressionPtr bitField()
    {
        const bool complement = accept("~");
        // Only a number, a name or a bracketed expression can stand before the colon, so a sum or
        // an XOR needs brackets, as in `(D^S):8`.
        ExpressionPtr value = primary();
        if (peek() != ':')
            fail(QStringLiteral("':' is expected"));
        return bitFieldRest(std::move(value), complement);
    }

    // Reads from the colon on, for bitField() at an item's place and for unary() inside an
    // expression.
    ExpressionPtr bitFieldRest(ExpressionPtr value, bool complement)
    {
        auto field = std::make_shared<Expression>();
        field->kind = Expression::Kind::BitField;
        field->complement = complement;
        field->operands.push_back(std::move(value));
        expect(":");
        if (accept(":")) {
            field->infinite = true;
            // The null keeps the width's place, so the offset is at index 2 in both forms: `F:4:2`
            // holds F, 4, 2 and `F::2` holds F, null, 2. Code walking the operands has to expect
            // it.
            field->operands.push_back(nullptr);
            field->operands.push_back(primary());
            return field;
        }
        field->reversed = accept("-");
        // Width and offset are primaries, so they end before an operator: `F:4+1` is (F:4)+1.
        field->operands.push_back(primary());
        if (accept(":"))
            field->operands.push_back(primary());
        return field;
    }

    ExpressionPtr primary()
    {
        DepthGuard guard(*this);
        if (accept("(")) {
            ExpressionPtr inner = expression();
            expect(")");
            // Brackets leave no node of their own; the grouping shows only in the shape of the
            // tree.
            return inner;
        }
        auto e = std::make_shared<Expression>();
        if (isNameStart(peek())) {
            e->kind = Expression::Kind::Name;
            e->name = name();
            e->slot = slotOf(e->name);
            return e;
        }
        e->kind = Expression::Kind::Number;
        e->number = integer();
        return e;
    }

    // Binary operators from the loosest to the tightest binding, as C orders them.
    struct Level {
        std::vector<std::pair<const char *, Operator>> operators;
    };

    // A row's index is the level expression() works at, so moving a row changes how its operators
    // bind.
    static const std::vector<Level> &levels()
    {
        static const std::vector<Level> table = {
            {{{"||", Operator::LogicalOr}}},
            {{{"&&", Operator::LogicalAnd}}},
            {{{"|", Operator::BitOr}}},
            {{{"^", Operator::BitXor}}},
            {{{"&", Operator::BitAnd}}},
            {{{"==", Operator::Equal}, {"!=", Operator::NotEqual}}},
            {{{"<=", Operator::LessEqual},
              {">=", Operator::GreaterEqual},
              {"<", Operator::Less},
              {">", Operator::Greater}}},
            {{{"<<", Operator::ShiftLeft}, {">>", Operator::ShiftRight}}},
            {{{"+", Operator::Add}, {"-", Operator::Subtract}}},
            {{{"*", Operator::Multiply}, {"/", Operator::Divide}, {"%", Operator::Modulo}}},
        };
        return table;
    }

public:
    // Each level reads its operands one level tighter and then loops over its own operators; past
    // the last row power() takes over. In `1+2*3` level 8 reads 1 and takes `+`, and its right
    // operand, read at level 9, is the whole of 2*3.
    ExpressionPtr expression(size_t level = 0)
    {
        if (level == levels().size())
            return power();
        ExpressionPtr left = expression(level + 1);
        for (;;) {
            const Operator *found = nullptr;
            for (const auto &[token, op] : levels()[level].operators) {
                // `|` must not take the first character of `||`, nor `*` of `**`, nor `<` of `<<`.
                const QLatin1String text(token);
                const QStringView rest = QStringView(m_text).mid(m_at);
                if (!rest.startsWith(text))
                    continue;
                // In `a||b` the `|` level sees the second bar and takes nothing, so the text is
                // still there when level 0 looks for `||`.
                const QChar after = rest.size() > text.size() ? rest[text.size()] : QChar();
                if (text.size() == 1
                    && (after == text[0] || (text[0] == '*' && after == '*')
                        || ((text[0] == '<' || text[0] == '>') && after == '=')))
                    continue;
                found = &op;
                m_at += int(text.size());
                skipSpace();
                break;
            }
            // An operator of a looser level, or the end of the expression, is left for the caller.
            if (!found)
                return left;
            auto node = std::make_shared<Expression>();
            node->kind = Expression::Kind::Binary;
            node->op = *found;
            node->operands = {std::move(left), expression(level + 1)};
            // The finished node becomes the next left operand, which groups to the left: 10-4-3 is
            // (10-4)-3, that is 3.
            left = std::move(node);
        }
    }

private:
    // `**` binds tighter than `*` and groups to the right: 2**3**2 is 2**9.
    ExpressionPtr power()
    {
        // A prefix is taken together with the base, so -2**2 squares -2.
        ExpressionPtr base = unary();
        if (!accept("**"))
            return base;
        // The guards of the base are released by now, so without this one a long chain of `**`
        // would recurse unchecked.
        DepthGuard guard(*this);
        auto node = std::make_shared<Expression>();
        node->kind = Expression::Kind::Binary;
        node->op = Operator::Power;
        node->operands = {std::move(base), power()};
        return node;
    }

    ExpressionPtr unary()
    {
        // A run of prefixes such as `!!!!` recurses here without reaching primary(), so it needs
        // its own count.
        DepthGuard guard(*this);
        static const std::vector<std::pair<const char *, Operator>> prefixes = {{"-", Operator::Negate},
                                                                                {"~", Operator::BitNot},
                                                                                {"!", Operator::LogicalNot},
                                                                                {"#", Operator::BitCount}};
        for (const auto &[token, op] : prefixes) {
            if (!accept(token))
                continue;
            // The recursion reads any `:w` after the operand before the prefix applies, so `-F:4`
            // negates the field's value.
            ExpressionPtr operand = unary();
            // `~F:8` is a complemented bit field, not the complement of F:8's value.
            if (op == Operator::BitNot && operand->kind == Expression::Kind::BitField && !operand->complement
                && !operand->infinite) {
                // Nodes are shared as const, so the flag is set on a copy. A field that is already
                // complemented or has no width becomes the operand of an ordinary BitNot instead.
                auto flipped = std::make_shared<Expression>(*operand);
                flipped->complement = true;
                return flipped;
            }
            auto node = std::make_shared<Expression>();
            node->kind = Expression::Kind::Unary;
            node->op = op;
            node->operands = {std::move(operand)};
            return node;
        }
        ExpressionPtr value = primary();
        if (peek() == ':')
            return bitFieldRest(std::move(value), false);
        return value;
    }

    // {C=-(D+F:4+F:4:4), ...}
    void definitions(std::vector<Definition> &into)
    {
        // At least one definition is needed: for `{}` name() fails at the closing brace.
        expect("{");
        do {
            Definition d;
            d.name = name();
            d.slot = slotOf(d.name);
            expect("=");
            // Read from the loosest level, as neither `,` nor `}` is an operator.
            d.value = expression();
            into.push_back(std::move(d));
        } while (accept(","));
        expect("}");
    }

    // [D:0..255,S:0..255=255-D,T@:0..1=0]
    void parameterList(std::vector<Parameter> &into)
    {
        expect("[");
        do {
            Parameter parameter;
            parameter.name = name();
            parameter.slot = slotOf(parameter.name);
            parameter.memory = accept("@");
            expect(":");
            parameter.minimum = integer();
            expect("..");
            parameter.maximum = integer();
            // Equal bounds are allowed and leave the parameter a single value.
            if (parameter.maximum < parameter.minimum)
                fail(QStringLiteral("the range of %1 is empty").arg(parameter.name));
            // Without `=` defaultValue stays null.
            if (accept("="))
                parameter.defaultValue = expression();
            into.push_back(std::move(parameter));
        } while (accept(","));
        expect("]");
        skipSpace();
    }
};

} // namespace

// Returns the first match, or null. The pointer leads into the parameters list, so it lasts only
// as long as that list is left unchanged.
const Parameter *Protocol::parameter(const QString &name) const
{
    for (const Parameter &p : parameters) {
        if (p.name == name)
            return &p;
    }
    return nullptr;
}

std::optional<double> microseconds(double amount, Duration::Unit unit, const GeneralSettings &general)
{
    switch (unit) {
    case Duration::Unit::Units:
        return amount * general.unitUs;
    case Duration::Unit::Microseconds:
        return amount;
    case Duration::Unit::Milliseconds:
        return amount * 1000;
    case Duration::Unit::CarrierPeriods:
        // A carrier of 0 makes a period's length undefined, so no value is returned instead of
        // dividing by zero.
        if (general.carrierHz <= 0)
            return std::nullopt;
        return amount * 1e6 / general.carrierHz;
    }
    return std::nullopt;
}

int Protocol::slotOf(const QString &name) const
{
    const auto found = std::find(names.begin(), names.end(), name);
    return found == names.end() ? -1 : int(found - names.begin());
}

// The first match counts, which agrees with the index protocol() stores in definitionAt.
const Definition *Protocol::definition(const QString &name) const
{
    for (const Definition &d : definitions) {
        if (d.name == name)
            return &d;
    }
    return nullptr;
}

ParseResult parse(const QString &text)
{
    ParseResult result;
    try {
        // When protocol() throws, this assignment does not take place, so result.protocol keeps
        // its initial state. Only a Failure is caught; other exceptions pass on to the caller.
        result.protocol = Parser(text).protocol();
    } catch (const Failure &failure) {
        result.error = {failure.position, failure.message};
    }
    return result;
}

} // namespace Irp
