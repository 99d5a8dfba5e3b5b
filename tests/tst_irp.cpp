/*
 * Tests a library for IRP notation in its four tasks: parsing a notation into a protocol,
 * evaluating its expressions, encoding field values into mark and space durations, and decoding
 * durations back into fields. Notations come from one shared table, looked up by name or by index,
 * or are written out in a test row. Durations are positive microseconds in one flat list, where
 * even indexes are marks and odd indexes are spaces, so inserting or dropping one element shifts
 * the meaning of those after it. Expected timings are built by hand with small helpers, while the
 * round-trip test encodes random fields, disturbs the signal and demands the same fields back.
 */
#include "irp/irp.h"
#include "receiver_view.h"

#include <QTest>

#include <numeric>
#include <random>

// Lets QTest carry lists of durations in table columns through QVariant. The macro has to stand at
// global scope, outside the anonymous namespace, and before the columns that use the type.
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

using Durations = std::vector<double>;

// The protocols as published in IRP notation, with the parameter ranges that go with
// them; the last three are made up: a check waiting for a field read after it, across an
// assignment, and symbols carrying two and four bits each.
struct Published {
    const char *name;
    const char *irp;
};

const Published protocols[] = {
    {"NEC1", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)"
             "[D:0..255,S:0..255=255-D,F:0..255]"},
    {"Samsung32", "{38.4k,564}<1,-1|1,-3>(8,-8,D:8,S:8,F:8,~F:8,1,^108m)*[D:0..255,S:0..255,F:0..255]"},
    {"Sony12", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,^45m)*[D:0..31,F:0..127]"},
    {"Sony15", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:8,^45m)*[D:0..255,F:0..127]"},
    {"Sony20", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,S:8,^45m)*[D:0..31,S:0..255,F:0..127]"},
    {"RC5", "{36k,msb,889}<1,-1|-1,1>((1,~F:1:6,T:1,D:5,F:6,^114m)*,T=1-T)[D:0..31,F:0..127,T@:0..1=0]"},
    {"RC6", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,0:3,<-2,2|2,-2>(T:1),D:8,F:8,^107m)*,T=1-T)"
            "[D:0..255,F:0..255,T@:0..1=0]"},
    {"Panasonic", "{37k,432}<1,-1|1,-3>(8,-4,2:8,32:8,D:8,S:8,F:8,(D^S^F):8,1,-173)*"
                  "[D:0..255,S:0..255,F:0..255]"},
    {"JVC", "{37.9k,527,33%}<1,-1|1,-3>(16,-8,D:8,F:8,1,^59.08m,(D:8,F:8,1,^46.42m)*)[D:0..255,F:0..255]"},
    {"Sharp", "{38k,264}<1,-3|1,-7>(D:5,F:8,1:2,1,^67m,(D:5,~F:8,2:2,1,^67m,D:5,F:8,1:2,1,^67m)*)"
              "[D:0..31,F:0..255]"},
    {"Samsung36", "{37.9k,560}<1,-1|1,-3>(4500u,-4500u,D:8,S:8,1,-9,E:4,F:8,~F:8,1,^108m)*"
                  "[D:0..255,S:0..255,E:0..15,F:0..255]"},
    {"NEC-48", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,E:8,~E:8,1,^108m,(16,-4,1,^108m)*)"
               "[D:0..255,S:0..255=255-D,F:0..255,E:0..255]"},
    {"G.I.Cable", "{38.7k,490}<1,-4.5|1,-9>(18,-9,F:8,D:4,C:4,1,-84,(18,-4.5,1,-178)*){C=-(D+F:4+F:4:4)}"
                  "[D:0..15,F:0..255]"},
    {"RC5x",
     "{36k,msb,889}<1,-1|-1,1>(1,~S:1:6,T:1,D:5,-4,S:6,F:6,^114m)*[D:0..31,S:0..127,F:0..63,T@:0..1=0]"},
    {"Emerson", "{36.7k,872}<1,-1|1,-3>(4,-4,D:6,F:6,~D:6,~F:6,1,-39)*[D:0..63,F:0..63]"},
    {"Bose", "{38k,500,msb}<1,-1|1,-3>(2,-3,F:8,~F:8,1,-50m)*[F:0..255]"},
    {"Blaupunkt", "{30.3k,512}<-1,1|1,-1>(1,-5,1023:10,-44,(1,-5,1:1,F:6,D:3,-236)+,(1,-5,1023:10,-44))"
                  "[F:0..63,D:0..7]"},
    {"CanalSatLD", "{56k,320,msb}<-1,1|1,-1>(T=0,(1,-1,D:7,S:6,T:1,0:1,F:6,~F:1,-85m,T=1)+)"
                   "[D:0..127,S:0..63,F:0..63]"},
    {"RCA", "{58k,460,msb}<1,-2|1,-4>(8,-8,D:4,F:8,~D:4,~F:8,1,-16)*[D:0..15,F:0..255]"},
    {"Dyson", "{38k,780}<1,-1|1,-2>(3,-1,D:7,F:6,T:-2,1,-100m,(3,-1,1:1,1,-60m)*)[D:0..127,F:0..63,T:0..3]"},
    {"RC6-6-20", "{36k,444,msb}<-1,1|1,-1>(6,-2,1:1,6:3,<-2,2|2,-2>(T:1),D:8,S:4,F:8,^107m)*"
                 "[D:0..255,S:0..15,F:0..255,T@:0..1=0]"},
    // Each gap depends on the bit before: the symbols' assignments change the names it reads.
    {"B&O", "{455k,3125,msb}<200u,-zeroGap,zeroGap=2,oneGap=3|200u,-oneGap,zeroGap=1,oneGap=2>"
            "(200u,-1,200u,-1,200u,-5,D:9,F:8,200u,-4,200u,-100m){zeroGap=1,oneGap=3}[D:0..511,F:0..255]"},
    // C is checked once D is read, as it was sent: with T before the frame's end sets it.
    {"check across an assignment",
     "{38k,500,msb}<1,-1|1,-3>(T=0,(16,-8,C:4,D:4,T:1,1,-20m,T=1)+){C=D+5*T}[D:0..15]"},
    {"two bits a symbol", "{38k,300,msb}<1,-1|1,-3|1,-6|1,-10>(6,-6,D:8,F:6,1,^40m)*[D:0..255,F:0..63]"},
    {"four bits a symbol", "{38k,136,msb}<210u,-760u|210u,-896u|210u,-1032u|210u,-1168u|210u,-1304u|"
                           "210u,-1449u|210u,-1576u|210u,-1712u|210u,-1848u|210u,-1984u|210u,-2120u|"
                           "210u,-2256u|210u,-2392u|210u,-2528u|210u,-2664u|210u,-2800u>"
                           "(D:8,C:4,F:12,210u,-80m)*{C=-(D+D::4+F+F::4+F::8)}[D:0..255,F:0..4095]"},
};

// For notations that are expected to parse. A failure ends the whole test program through qFatal,
// not just the current row, so rows about malformed text call Irp::parse directly.
Irp::Protocol parsed(const QString &irp)
{
    const Irp::ParseResult result = Irp::parse(irp);
    if (!result.ok())
        qFatal("%s does not parse: %s at %d", qPrintable(irp), qPrintable(result.error.message),
               result.error.position);
    return *result.protocol;
}

// Searches the table by exact name and parses the notation afresh on each call. An unknown name
// ends the program; since qFatal does not return, no value is needed after it.
Irp::Protocol published(const char *name)
{
    for (const Published &p : protocols) {
        if (qstrcmp(p.name, name) == 0)
            return parsed(QString::fromLatin1(p.irp));
    }
    qFatal("no protocol %s", name);
}

// Pulse-distance frame from the published timings: header, bytes least significant bit
// first, a stop mark.
Durations pulseDistance(double headerMark, double headerSpace, std::initializer_list<int> bytes, double unit)
{
    // The result stops at the stop mark, without the gap after it, so its length is odd: four
    // bytes give 2 + 64 + 1 = 67 durations. Callers append the gap, which then lands at index 67.
    Durations out{headerMark, headerSpace};
    for (const int byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            out.push_back(unit);
            // A 1 is told from a 0 by the space alone: three units against one. With a unit of 564
            // that is 1692 against 564.
            out.push_back((byte >> bit) & 1 ? 3 * unit : unit);
        }
    }
    out.push_back(unit);
    return out;
}

// Used to turn an extent, which counts from the start of the frame, into the length of its final
// gap: the extent less what has been sent so far.
double sum(const Durations &d)
{
    return std::accumulate(d.begin(), d.end(), 0.0);
}

// Takes its list by value, so the caller's units stay as they were while the copy is scaled to
// microseconds.
Durations times(Durations units, double unitUs)
{
    for (double &d : units)
        d *= unitUs;
    return units;
}

// Makes failure messages readable, for example "D=4 F=8"; no comparison depends on this text.
QString fieldText(const Irp::Fields &fields)
{
    QStringList words;
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        words << it.key() + QLatin1Char('=') + QString::number(*it);
    return words.join(QLatin1Char(' '));
}

} // namespace

// Qt Test finds the tests as private slots and pairs each with the slot of the same name plus
// _data, calling the test once for each row. Renaming one of a pair without the other leaves the
// test without its rows.
class TestIrp : public QObject {
    Q_OBJECT

private slots:
    void parsesPublishedNotations_data();
    void parsesPublishedNotations();
    void parsesStructure_data();
    void parsesStructure();
    void refusesMalformedNotations_data();
    void refusesMalformedNotations();
    void computesExpressions_data();
    void computesExpressions();
    void encodesPublishedTimings_data();
    void encodesPublishedTimings();
    void refusesFieldsItCannotSend_data();
    void refusesFieldsItCannotSend();
    void decodesWhatItEncodes_data();
    void decodesWhatItEncodes();
    void decodesRepeatsAlone();
    void stretchedLastMarkStillEndsTheFrame();
    void sendsCarrierAndDutyCycle();
    void decodeRefuses_data();
    void decodeRefuses();
};

void TestIrp::parsesPublishedNotations_data()
{
    QTest::addColumn<QString>("irp");
    for (const Published &p : protocols)
        QTest::newRow(p.name) << QString::fromLatin1(p.irp);
    // As often published, without parameter ranges.
    QTest::newRow("Sony20 bare") << "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,S:8,^45m)*";
    // Blanks are allowed between tokens and around the whole notation, so this must parse like the
    // same text written tightly.
    QTest::newRow("spaces")
        << " { 38.4k , 564 } < 1 , -1 | 1 , -3 > ( 16 , -8 , D : 8 , ~F:8 , 1 , ^108m ) * ";
}

// Checks acceptance and the bare minimum of content for each row; what the parsed parts hold is
// checked by parsesStructure.
void TestIrp::parsesPublishedNotations()
{
    QFETCH(QString, irp);
    const Irp::ParseResult result = Irp::parse(irp);
    QVERIFY2(result.ok(), qPrintable(result.error.message + QStringLiteral(" at ")
                                     + QString::number(result.error.position)));
    QVERIFY(result.protocol->stream.bitCoding.has_value());
    QVERIFY(!result.protocol->stream.items.empty());
}

// The items column counts top-level entries of the stream, with a nested group as one. NEC1 has
// 16, -8, four bit fields, the stop mark, the extent and the repeat group, which makes 9.
void TestIrp::parsesStructure_data()
{
    QTest::addColumn<QString>("irp");
    QTest::addColumn<double>("carrierHz");
    QTest::addColumn<double>("unitUs");
    QTest::addColumn<bool>("msbFirst");
    QTest::addColumn<double>("dutyCycle");
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("symbols");
    QTest::addColumn<QString>("repetition");
    QTest::addColumn<int>("definitions");
    QTest::addColumn<QString>("parameters");

    QTest::newRow("NEC1") << QString::fromLatin1(protocols[0].irp) << 38400.0 << 564.0 << false << 0.0 << 9
                          << 2 << "1" << 0 << "D:0..255 S:0..255= F:0..255";
    // Two items: the repeated group and the assignment T=1-T after it. The group carries the star,
    // so the stream's own repetition stays at 1.
    QTest::newRow("RC5") << QString::fromLatin1(protocols[5].irp) << 36000.0 << 889.0 << true << 0.0 << 2 << 2
                         << "1" << 0 << "D:0..31 F:0..127 T@:0..1=";
    QTest::newRow("JVC duty") << QString::fromLatin1(protocols[8].irp) << 37900.0 << 527.0 << false << 33.0
                              << 7 << 2 << "1" << 0 << "D:0..255 F:0..255";
    QTest::newRow("G.I.Cable definition") << QString::fromLatin1(protocols[12].irp) << 38700.0 << 490.0
                                          << false << 0.0 << 8 << 2 << "1" << 1 << "D:0..15 F:0..255";
    // The general part accepts its entries in any order, and u gives the unit directly in
    // microseconds.
    QTest::newRow("any order, us unit, +") << "{msb,25%,100u,40k}<1,-1|1,-2|1,-3|1,-4>(1,D:2)+" << 40000.0
                                           << 100.0 << true << 25.0 << 2 << 4 << "1+" << 0 << "";
    // Without a braced part the protocol falls back to a 38 kHz carrier, a unit of 1 µs and least
    // significant bit first.
    QTest::newRow("defaults, counted repeat")
        << "<1,-1|1,-3>(1,-1)3" << 38000.0 << 1.0 << false << 0.0 << 2 << 2 << "3" << 0 << "";
    // The unit is given before the carrier it depends on, so it can be worked out only once both
    // are read: one period at 36 kHz is 1e6 / 36000, about 27.8 µs.
    QTest::newRow("unit in carrier periods, before the carrier")
        << "{1p,36k,msb}<6,-10|6,-16|6,-22|6,-28>(15,-10,D:4,6,-100m)" << 36000.0 << 1e6 / 36000 << true
        << 0.0 << 5 << 4 << "1" << 0 << "";
    QTest::newRow("zero carrier, *") << "{0k,10}<1,-1|1,-3>(1,-1)*" << 0.0 << 10.0 << false << 0.0 << 2 << 2
                                     << "0+" << 0 << "";
}

void TestIrp::parsesStructure()
{
    QFETCH(QString, irp);
    const Irp::Protocol protocol = parsed(irp);
    QTEST(protocol.general.carrierHz, "carrierHz");
    QTEST(protocol.general.unitUs, "unitUs");
    QTEST(protocol.general.msbFirst, "msbFirst");
    // An absent duty cycle is shown as 0 here, so this column cannot tell it from a stated 0;
    // sendsCarrierAndDutyCycle checks the absence itself.
    QTEST(protocol.general.dutyCyclePercent.value_or(0), "dutyCycle");
    // QTEST compares with a column of the same type, hence the conversion of sizes to the int
    // columns.
    QTEST(int(protocol.stream.items.size()), "items");
    QTEST(int(protocol.stream.bitCoding->symbols.size()), "symbols");
    // The repetition is flattened to text: the minimum, then a plus when there is no upper bound.
    // A star thus reads "0+", a plus "1+" and a plain count of three "3".
    const Irp::Repetition &r = protocol.stream.repetition;
    QTEST(QString::number(r.minimum) + (r.unbounded ? QStringLiteral("+") : QString()), "repetition");
    QTEST(int(protocol.definitions.size()), "definitions");
    // Each parameter becomes name, @ for a memory, range, and = when it has a default. The
    // default's value is left out, so S:0..255=255-D is expected as "S:0..255=".
    QStringList parameters;
    for (const Irp::Parameter &p : protocol.parameters)
        parameters << p.name + (p.memory ? QStringLiteral("@") : QString())
                          + QStringLiteral(":%1..%2").arg(p.minimum).arg(p.maximum)
                          + (p.defaultValue ? QStringLiteral("=") : QString());
    QTEST(parameters.join(QLatin1Char(' ')), "parameters");
}

// Positions count characters from 0 and may equal the text's length when something is missing at
// the end: "{38k}<1,-1|1,-3>" has 16 characters, and the missing stream is reported at 16.
void TestIrp::refusesMalformedNotations_data()
{
    QTest::addColumn<QString>("irp");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << "" << 0 << "a bit coding <...> is expected";
    QTest::newRow("no stream") << "{38k}<1,-1|1,-3>" << 16 << "'(' is expected after the bit coding";
    QTest::newRow("unclosed stream") << "{38k}<1,-1|1,-3>(16,-8,D:8" << 26 << "')' is expected";
    // The count of symbols can be judged only after the closing bracket at 15, so the error stands
    // at 16, just behind it.
    QTest::newRow("three symbols") << "<1,-1|1,-3|1,-5>(1)" << 16
                                   << "a bit coding has 2, 4, 8 or 16 symbols, not 3";
    QTest::newRow("assignment before a duration")
        << "<1,a=2,-1|1,-3>(1)" << 7 << "a bit coding symbol's durations come before its assignments";
    QTest::newRow("symbol of assignments only")
        << "<1,-1|a=2>(1)" << 9 << "a bit coding symbol has no duration";
    QTest::newRow("extent in a symbol")
        << "<1,^1|1,-3>(1)" << 5 << "a bit coding symbol cannot hold an extent";
    QTest::newRow("trailing text") << "<1,-1|1,-3>(1,-1)x" << 17 << "unexpected 'x' after the protocol";
    QTest::newRow("gap without a number") << "<1,-1|1,-3>(1,-,D:8)" << 15 << "a number is expected";
    QTest::newRow("zero unit") << "{38k,0}<1,-1|1,-3>(1)" << 5 << "the time unit must be positive";
    QTest::newRow("carrier periods, no carrier")
        << "{0k,2p}<1,-1|1,-3>(1)" << 6 << "a time unit in carrier periods without a carrier";
    QTest::newRow("duty over 100") << "{38k,120%}<1,-1|1,-3>(1)" << 9
                                   << "a duty cycle is between 0 and 100 %";
    QTest::newRow("empty range") << "<1,-1|1,-3>(D:8)[D:5..1]" << 23 << "the range of D is empty";
    QTest::newRow("range of fractions") << "<1,-1|1,-3>(D:8)[D:0..2.5]" << 22 << "a whole number is expected";
    QTest::newRow("complement without width") << "<1,-1|1,-3>(~F)" << 14 << "':' is expected";
    // The second parenthesis opens an expression and the last one closes it, giving (D^S:8). What
    // is then missing is that expression's own width, not a parenthesis, hence the expected colon.
    QTest::newRow("unclosed expression") << "<1,-1|1,-3>((D^S:8)" << 19 << "':' is expected";
    QTest::newRow("sent without width")
        << "<1,-1|1,-3>(F::2)" << 16 << "a bit field without a width cannot be sent";
    QTest::newRow("definition without value") << "<1,-1|1,-3>(C:4){C=}" << 19 << "a number is expected";
    QTest::newRow("huge repetition") << "<1,-1|1,-3>(1,-1)5000" << 21 << "a repetition of more than 1000";
    // The text before the run of parentheses has 12 characters, and 44 - 12 = 32 more are taken
    // before the parser gives up. The limit keeps hostile or damaged text from exhausting the
    // stack of a parser that recurses.
    QTest::newRow("nested too deeply")
        << "<1,-1|1,-3>(" + QString(200, QLatin1Char('(')) << 44 << "nested too deeply";
}

void TestIrp::refusesMalformedNotations()
{
    QFETCH(QString, irp);
    const Irp::ParseResult result = Irp::parse(irp);
    QVERIFY(!result.ok());
    QTEST(result.error.message, "message");
    QTEST(result.error.position, "position");
}

void TestIrp::computesExpressions_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<int>("value");

    QTest::newRow("* before +") << "2+3*4" << 14;
    QTest::newRow("parentheses") << "(2+3)*4" << 20;
    QTest::newRow("left to right") << "10-3-2" << 5;
    QTest::newRow("** to the right") << "2**3**2" << 512;
    // The minus belongs to the operand and is applied before the power: (-2)**2 + 10 = 14.
    // Negating the power instead would give 6.
    QTest::newRow("** before unary minus operand") << "-2**2+10" << 14;
    QTest::newRow("<< before |") << "1<<4|1" << 17;
    // 7&3 is 3, then 3^1 is 2, then 6|2 is 6.
    QTest::newRow("& before ^ before |") << "6|7&3^1" << 6;
    QTest::newRow("/ and %") << "20/3+17%5" << 8;
    QTest::newRow("bit count") << "#255+#0x10" << 9;
    QTest::newRow("unary minus twice") << "-(-5)" << 5;
    QTest::newRow("bit not") << "~0&15" << 15;
    // A field is value:width:offset. 6 is binary 110; dropping one bit and keeping two leaves 11,
    // which is 3.
    QTest::newRow("bit field") << "6:2:1" << 3;
    // The complement is cut to the field's width: 5 is 101 in three bits, so the result is 010,
    // which is 2.
    QTest::newRow("complemented bit field") << "~5:3" << 2;
    QTest::newRow("bit field from offset up") << "255::4" << 15;
    QTest::newRow("bit field of expression") << "(0x1F+1):4:2" << 8;
    QTest::newRow("comparison and logic") << "(1+2==3)+(2<1)+(3>=3&&1||0)" << 2;
    QTest::newRow("names") << "A*B+A" << 42;
    QTest::newRow("shift right") << "1000>>3" << 125;
}

void TestIrp::computesExpressions()
{
    // The expression's value becomes the µs of a space between two marks.
    QFETCH(QString, expression);
    // With a unit of 1 µs the space's length equals the value, so rows need positive results. The
    // expression is put in by a single arg call; a second one would take the %5 in "17%5" for a
    // place marker. A and B are both 6, which gives 42 for A*B+A.
    const Irp::Protocol protocol =
        parsed(QStringLiteral("{38k,1}<1,-1|1,-3>(1,-V,1,-1000){V=%1,A=6,B=6}").arg(expression));
    const Irp::EncodeResult result = Irp::encode(protocol, {});
    QVERIFY2(result.ok(), qPrintable(result.error));
    // The list must be known to hold mark, V, mark and final gap before index 1 is read from it.
    QCOMPARE(result.encoding->intro.size(), size_t(4));
    QTEST(int(result.encoding->intro[1]), "value");
}

// Expected signals come in three parts: what is sent once before the repeats, one pass of the
// repeat, and what follows the last repeat. A starred group with nothing around it leaves the
// intro and the ending empty.
void TestIrp::encodesPublishedTimings_data()
{
    QTest::addColumn<QString>("irp");
    QTest::addColumn<Irp::Fields>("fields");
    QTest::addColumn<Durations>("intro");
    QTest::addColumn<Durations>("repeat");
    QTest::addColumn<Durations>("ending");

    {
        // NEC1 D=4 F=8 (S defaults to 255-D = 251): 9024,-4512, bits of 564/564 and
        // 564/1692, stop mark, frame filled to 108 ms; repeat 9024,-2256,564 to 108 ms.
        Durations intro = pulseDistance(9024, 4512, {4, 251, 8, 0xF7}, 564);
        // The four bytes hold sixteen ones and sixteen zeros, so header, bits and stop mark last
        // 68244 µs and the gap becomes 108000 - 68244 = 39756 µs.
        intro.push_back(108000 - sum(intro));
        QTest::newRow("NEC1") << QString::fromLatin1(protocols[0].irp) << Irp::Fields{{"D", 4}, {"F", 8}}
                              << intro << Durations{9024, 2256, 564, 108000 - 11844} << Durations{};
    }
    {
        Durations frame = pulseDistance(4512, 4512, {7, 7, 2, 0xFD}, 564);
        frame.push_back(108000 - sum(frame));
        QTest::newRow("Samsung32") << QString::fromLatin1(protocols[1].irp)
                                   << Irp::Fields{{"D", 7}, {"S", 7}, {"F", 2}} << Durations{} << frame
                                   << Durations{};
    }
    {
        // Sony12 F=21 D=1: marks of 600 (0) and 1200 (1), spaces of 600, 45 ms start to start.
        Durations frame{2400, 600};
        // F's seven bits come first, then D's five, both lowest bit first: 21 gives 1010100 and 1
        // gives 10000.
        for (const int bit : {1, 0, 1, 0, 1, 0, 0, 1, 0, 0, 0, 0}) {
            frame.push_back(bit ? 1200 : 600);
            frame.push_back(600);
        }
        // The last bit's space merges into the gap, so it is replaced and not followed by another
        // entry. The frame adds up to 19800 µs with that space and 19200 without it, leaving 45000
        // - 19200 = 25800 µs.
        frame.back() = 45000 - (sum(frame) - 600);
        QTest::newRow("Sony12") << QString::fromLatin1(protocols[2].irp) << Irp::Fields{{"D", 1}, {"F", 21}}
                                << Durations{} << frame << Durations{};
    }
    {
        // RC5 D=5 F=35 T=0, in half-bits of 889 µs: start, ~F bit 6 (1), T (0), 00101, 100011;
        // a 1 is space then mark, neighbouring half-bits of one level join.
        Durations frame = times({1, 1, 2, 1, 1, 1, 1, 2, 2, 2, 1, 1, 2, 1, 1, 1, 1, 2, 1, 1, 1}, 889);
        // The 27 half-bits are the single opening mark plus two for each of 13 bits. The last bit
        // is a 1 and ends in a mark, so the gap is an entry of its own: 114000 - 24003 = 89997 µs.
        frame.push_back(114000 - 27 * 889);
        QTest::newRow("RC5") << QString::fromLatin1(protocols[5].irp)
                             << Irp::Fields{{"D", 5}, {"F", 35}, {"T", 0}} << Durations{} << frame
                             << Durations{};
    }
    {
        // RC6 D=0 F=0 T=0: header 6/2 units of 444 µs, start bit 1, mode 000, the toggle
        // twice as wide, sixteen zeros (space then mark), filled to 107 ms.
        Durations frame = times({6, 2, 1, 2, 1, 1, 1, 1, 1, 2, 2}, 444);
        // The units before this loop end with the toggle's mark, so here the first entry of each
        // pair is the space and the second the mark, the reverse of pulseDistance. Header to
        // toggle takes 20 units and the zeros 32, which makes the 52 subtracted below.
        for (int i = 0; i < 16; ++i) {
            frame.push_back(444);
            frame.push_back(444);
        }
        frame.push_back(107000 - 52 * 444);
        QTest::newRow("RC6") << QString::fromLatin1(protocols[6].irp)
                             << Irp::Fields{{"D", 0}, {"F", 0}, {"T", 0}} << Durations{} << frame
                             << Durations{};
    }
    {
        // Panasonic D=1 S=2 F=4: 0x02 0x20 D S F, then D^S^F = 7; 1 unit stop, -173 units.
        Durations frame = pulseDistance(8 * 432, 4 * 432, {2, 0x20, 1, 2, 4, 7}, 432);
        // This gap has a fixed length, not an extent, so it stays the same whatever bits the frame
        // holds.
        frame.push_back(173 * 432);
        QTest::newRow("Panasonic") << QString::fromLatin1(protocols[7].irp)
                                   << Irp::Fields{{"D", 1}, {"S", 2}, {"F", 4}} << Durations{} << frame
                                   << Durations{};
    }
    {
        // Blaupunkt F=1 D=2: biphase, lsb; a 1 is mark then space.
        Durations start = times({1, 5}, 512);
        Durations ones = start;
        for (int i = 0; i < 10; ++i) {
            ones.push_back(512);
            ones.push_back(512);
        }
        // The tenth 1 ends in a space of one unit, which joins the gap of 44 units into one space
        // of 45 units, or 23040 µs.
        ones.back() += 44 * 512;
        // 1:1, F=1 (100000), D=2 (010): bits 1 1 0 0 0 0 0 0 1 0.
        Durations repeat = times({1, 5, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 1, 236}, 512);
        // The group marked + must be sent at least once, and that first pass counts as part of the
        // intro. The repeat holds the same durations again for each further pass.
        Durations intro = ones;
        intro.insert(intro.end(), repeat.begin(), repeat.end());
        QTest::newRow("Blaupunkt") << QString::fromLatin1(protocols[16].irp)
                                   << Irp::Fields{{"F", 1}, {"D", 2}} << intro << repeat << ones;
    }
    // 13 is binary 1101. The high pair 11 picks the fourth symbol with a space of 40, then 01
    // picks the second with 20.
    QTest::newRow("two bits a symbol, msb")
        << "{10,msb}<1,-1|1,-2|1,-3|1,-4>(D:4,1,-20)" << Irp::Fields{{"D", 13}}
        << Durations{10, 40, 10, 20, 10, 200} << Durations{} << Durations{};
    // Only the order of the pairs turns round: the low pair 01 goes first. Within a pair the bits
    // keep their weight, so 01 still picks the second symbol and not the third.
    QTest::newRow("two bits a symbol, lsb")
        << "{10}<1,-1|1,-2|1,-3|1,-4>(D:4,1,-20)" << Irp::Fields{{"D", 13}}
        << Durations{10, 20, 10, 40, 10, 200} << Durations{} << Durations{};
    // The high digit 3 picks the fourth symbol, a space of 4 units, and the low digit A the
    // eleventh, a space of 11 units. The next row sends the two digits in the other order.
    QTest::newRow("four bits a symbol, msb")
        << "{10,msb}<1,-1|1,-2|1,-3|1,-4|1,-5|1,-6|1,-7|1,-8|1,-9|1,-10|1,-11|1,-12|1,-13|1,-14|1,-15|1,-16>"
           "(D:8,1,-20)"
        << Irp::Fields{{"D", 0x3A}} << Durations{10, 40, 10, 110, 10, 200} << Durations{} << Durations{};
    QTest::newRow("four bits a symbol, lsb")
        << "{10}<1,-1|1,-2|1,-3|1,-4|1,-5|1,-6|1,-7|1,-8|1,-9|1,-10|1,-11|1,-12|1,-13|1,-14|1,-15|1,-16>"
           "(D:8,1,-20)"
        << Irp::Fields{{"D", 0x3A}} << Durations{10, 110, 10, 40, 10, 200} << Durations{} << Durations{};
    {
        // B&O D=1 F=0, bits 0000000010000000 0: the first 0 after the start is one unit of
        // space, a bit like the one before two units, a 1 after a 0 three, a 0 after a 1 one.
        Durations frame{200, 3125, 200, 3125, 200, 15625, 200, 3125};
        // The seven remaining zeros of D's leading eight; each follows a 0 and so takes a gap of
        // two units.
        for (int i = 0; i < 7; ++i)
            frame.insert(frame.end(), {200, 6250});
        frame.insert(frame.end(), {200, 9375, 200, 3125});
        for (int i = 0; i < 7; ++i)
            frame.insert(frame.end(), {200, 6250});
        frame.insert(frame.end(), {200, 12500, 200, 100000});
        QTest::newRow("B&O") << QString::fromLatin1(protocols[21].irp) << Irp::Fields{{"D", 1}, {"F", 0}}
                             << frame << Durations{} << Durations{};
    }
    // A negative width reverses the order of sending. T=1 in two bits would go out as 1, 0 with
    // the lowest bit first; reversed it is 0, 1, hence spaces of 10 and then 30.
    QTest::newRow("reversed width") << "{10}<1,-1|1,-3>(T:-2,1,-20)" << Irp::Fields{{"T", 1}}
                                    << Durations{10, 10, 10, 30, 10, 200} << Durations{} << Durations{};
    // A signal starts with a mark, so the opening -5 has nothing to follow and disappears. Of the
    // rest, 2 units are 20 µs, 3u is 3, 4m is 4000, and 50 periods at 100 kHz are 500.
    QTest::newRow("units u m p, leading gap dropped")
        << "{100k,10}<1,-1|1,-3>(-5,2,-3u,4m,-50p)" << Irp::Fields{} << Durations{20, 3, 4000, 500}
        << Durations{} << Durations{};
}

// Encoding with two repeats shows that the full signal is intro, repeat, repeat, ending, in that
// order. The lists are compared for equality without a tolerance, so expected values have to come
// out as exactly the same numbers.
void TestIrp::encodesPublishedTimings()
{
    QFETCH(QString, irp);
    QFETCH(Irp::Fields, fields);
    const Irp::EncodeResult result = Irp::encode(parsed(irp), fields, 2);
    QVERIFY2(result.ok(), qPrintable(result.error));
    QTEST(result.encoding->intro, "intro");
    QTEST(result.encoding->repeat, "repeat");
    QTEST(result.encoding->ending, "ending");
    QFETCH(Durations, intro);
    QFETCH(Durations, repeat);
    QFETCH(Durations, ending);
    Durations signal = intro;
    for (int i = 0; i < 2; ++i)
        signal.insert(signal.end(), repeat.begin(), repeat.end());
    signal.insert(signal.end(), ending.begin(), ending.end());
    QCOMPARE(result.encoding->signal, signal);
}

// The notations here are well formed, since parsed() would end the program otherwise; the refusal
// has to come from encoding.
void TestIrp::refusesFieldsItCannotSend_data()
{
    QTest::addColumn<QString>("irp");
    QTest::addColumn<Irp::Fields>("fields");
    QTest::addColumn<QString>("error");

    const QString nec = QString::fromLatin1(protocols[0].irp);
    QTest::newRow("missing") << nec << Irp::Fields{{"D", 1}} << "no value for F";
    QTest::newRow("too wide") << nec << Irp::Fields{{"D", 256}, {"F", 1}} << "D = 256 is outside 0..255";
    QTest::newRow("unknown field") << nec << Irp::Fields{{"D", 1}, {"F", 1}, {"X", 1}}
                                   << "the protocol has no field X";
    QTest::newRow("no parameter ranges, missing") << "<1,-1|1,-3>(D:8)" << Irp::Fields{} << "no value for D";
    // Eight zero bits at 2000 µs each already take 16000 µs, so no gap could fill the frame to
    // 5000.
    QTest::newRow("extent too short") << "{38k,1000}<1,-1|1,-3>(D:8,^5m)" << Irp::Fields{{"D", 0}}
                                      << "the frame is longer than its extent of 5000 µs";
    QTest::newRow("division by zero")
        << "<1,-1|1,-3>(C:8){C=D/(D-D)}" << Irp::Fields{{"D", 3}} << "a division by zero";
    QTest::newRow("odd bits for two-bit symbols")
        << "<1,-1|1,-2|1,-3|1,-4>(D:3,1)" << Irp::Fields{{"D", 3}} << "1 bits left over that fill no symbol";
    QTest::newRow("definition using itself")
        << "<1,-1|1,-3>(C:8){C=C+1}" << Irp::Fields{} << "the definition of C uses itself";
    QTest::newRow("width over 64") << "<1,-1|1,-3>(D:65)" << Irp::Fields{{"D", 3}}
                                   << "a bit field width of 65";
    // Each count is within the parser's limit of 1000, but nested they ask for a thousand million
    // items, so the encoder has to stop on a limit of its own.
    QTest::newRow("runaway repetition") << "<1,-1|1,-3>((((1)1000)1000)1000)" << Irp::Fields{}
                                        << "the notation repeats more than 1000000 items";
}

void TestIrp::refusesFieldsItCannotSend()
{
    QFETCH(QString, irp);
    QFETCH(Irp::Fields, fields);
    const Irp::EncodeResult result = Irp::encode(parsed(irp), fields, 1);
    QVERIFY(!result.ok());
    QTEST(result.error, "error");
}

void TestIrp::decodesWhatItEncodes_data()
{
    QTest::addColumn<QString>("irp");
    for (const Published &p : protocols)
        QTest::newRow(p.name) << QString::fromLatin1(p.irp);
}

// Decoding must recover the fields, the number of repeats and which parts were present, from
// durations that have been altered on the way.
void TestIrp::decodesWhatItEncodes()
{
    QFETCH(QString, irp);
    const Irp::Protocol protocol = parsed(irp);
    // Seeding from the notation and not from the clock lets a failing round be met again on the
    // next run.
    std::mt19937 random(qHash(irp));
    for (int round = 0; round < 300; ++round) {
        Irp::Fields fields;
        // Each parameter gets a random value within its inclusive range, including memories such
        // as T@ and those with a default. Nothing is left for the encoder to fill in, which is
        // what allows the exact comparison of fields below.
        for (const Irp::Parameter &p : protocol.parameters)
            fields[p.name] = std::uniform_int_distribution<qint64>(p.minimum, p.maximum)(random);
        // Encoded once without repeats just to learn which parts this protocol has. With an intro,
        // 0 to 2 repeats are then sent; without one, 1 to 3, because zero repeats would leave no
        // repeated frame to read.
        const Irp::EncodeResult once = Irp::encode(protocol, fields, 0);
        QVERIFY2(once.ok(), qPrintable(once.error));
        const bool hasIntro = !once.encoding->intro.empty();
        // A frame sent once (B&O) has nothing to repeat.
        const int repeats = once.encoding->repeat.empty() ? 0 : int(random() % 3) + (hasIntro ? 0 : 1);
        const Irp::EncodeResult sent = Irp::encode(protocol, fields, repeats);
        QVERIFY2(sent.ok(), qPrintable(sent.error));
        const Durations received =
            ReceiverView::disturb(sent.encoding->signal, random, ReceiverView::share(protocol));
        const Irp::DecodeResult read = Irp::decode(protocol, received);
        const QByteArray context =
            fieldText(fields).toUtf8() + ", " + QByteArray::number(repeats) + " repeats";
        QVERIFY2(read.ok, (context + ": " + read.error.toUtf8()).constData());
        // Equality also demands that no extra names come back: values the protocol computes
        // itself, like the C of a definition, must not appear among the fields.
        QVERIFY2(read.fields == fields,
                 (context + " read as " + fieldText(read.fields).toUtf8()).constData());
        QCOMPARE(read.introMatched, hasIntro);
        QCOMPARE(read.repeatsMatched, repeats);
        QCOMPARE(read.endingMatched, !once.encoding->ending.empty());
        // Reading without reasons, as the table does, reads the same.
        const Irp::DecodeResult quiet = Irp::decode(protocol, received, Irp::Reasons::Skipped);
        QVERIFY(quiet.ok);
        QCOMPARE(quiet.fields, read.fields);
        QCOMPARE(quiet.repeatsMatched, read.repeatsMatched);
    }
}

void TestIrp::decodesRepeatsAlone()
{
    // A capture that began while the key was held: NEC1's repeat alone, no fields in it.
    const Irp::DecodeResult read = Irp::decode(published("NEC1"), {9100, 2200, 600, 98000, 9000, 2300, 620});
    QVERIFY2(read.ok, qPrintable(read.error));
    QVERIFY(!read.introMatched);
    // The first four durations are one pass with its gap, the last three a second pass without it.
    // Both count, so a missing final gap does not cost a repeat.
    QCOMPARE(read.repeatsMatched, 2);
    QVERIFY(read.fields.isEmpty());
}

// The mark that ends a frame carries no bit: converted files often stretch it, and it
// still ends the frame, up to a point. A bit's mark gets no such room.
void TestIrp::stretchedLastMarkStillEndsTheFrame()
{
    const Irp::Protocol nec = published("NEC1");
    Durations frame = Irp::encode(nec, {{"D", 4}, {"F", 8}}).encoding->signal;
    // The frame ends with stop mark and gap, so the mark is second from the end: index 66 of 68.
    const size_t lastMark = frame.size() - 2;
    // The mark is sent as 564 µs. Even 950 is accepted here, while decodeRefuses_data has a bit's
    // mark refused at 900.
    for (const double us : {826.0, 950.0}) {
        frame[lastMark] = us;
        const Irp::DecodeResult read = Irp::decode(nec, frame);
        QVERIFY2(read.ok, qPrintable(read.error));
        QCOMPARE(read.fields.value(QStringLiteral("F")), 8);
    }
    frame[lastMark] = 1300;
    QVERIFY(!Irp::decode(nec, frame).ok);
    // Without its final gap the capture ends in that mark.
    frame.pop_back();
    // The index still names the stop mark, now the last element, since only the gap behind it was
    // removed. The length has to be set back from the 1300 that was just refused.
    frame[lastMark] = 826;
    QVERIFY(Irp::decode(nec, frame).ok);
}

void TestIrp::sendsCarrierAndDutyCycle()
{
    const Irp::EncodeResult jvc = Irp::encode(published("JVC"), {{"D", 1}, {"F", 2}});
    QVERIFY2(jvc.ok(), qPrintable(jvc.error));
    QCOMPARE(jvc.encoding->carrierHz, 37900.0);
    QCOMPARE(jvc.encoding->dutyCyclePercent, std::optional<double>(33));
    const Irp::EncodeResult nec = Irp::encode(published("NEC1"), {{"D", 1}, {"F", 2}});
    QVERIFY2(nec.ok(), qPrintable(nec.error));
    QCOMPARE(nec.encoding->carrierHz, 38400.0);
    // A notation without a duty cycle must leave the value unset, so that a caller can tell "not
    // stated" from a number.
    QVERIFY(!nec.encoding->dutyCyclePercent.has_value());
}

// The protocol column holds a table name or, when it starts with a brace, a whole notation. The
// error column holds only the beginning of the message, so some rows stop before values that would
// need working out.
void TestIrp::decodeRefuses_data()
{
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<Durations>("durations");
    QTest::addColumn<QString>("error");

    // NEC1 D=4 S=251 F=8: header at 0 and 1, bit k's mark at 2+2k and space at 3+2k.
    const Durations nec = Irp::encode(published("NEC1"), {{"D", 4}, {"F", 8}}).encoding->signal;
    Durations wrongComplement = nec;
    // Bits 0 to 23 are D, S and F, so bit 24 opens ~F and its space is at 3 + 48 = 51. Sent as a 0
    // it makes the lowest bit of F read 1, and 8 becomes 9.
    wrongComplement[3 + 2 * 24] = 564; // the lowest bit of ~F is 1, sent as 1692
    QTest::newRow("wrong complement") << "NEC1" << wrongComplement << "F reads 9 here but 8 before";
    Durations shortHeader = nec;
    shortHeader[0] = 6000;
    QTest::newRow("header out of tolerance")
        << "NEC1" << shortHeader << "duration 0 (6000 µs) does not fit 9024 µs";
    Durations longMark = nec;
    longMark[10] = 900;
    QTest::newRow("bit mark out of tolerance")
        << "NEC1" << longMark
        << "no symbol of the bit coding fits at duration 9: duration 10 (900 µs) does not fit 564 µs";
    // Twenty durations are the header and nine bits, so the capture breaks off right after the
    // first bit of S.
    QTest::newRow("too few durations")
        << "NEC1" << Durations(nec.begin(), nec.begin() + 20)
        << "no symbol of the bit coding fits at duration 19: too few durations: 20 read, more marks expected";
    Durations extra = nec;
    extra.insert(extra.end(), {564, 564, 564});
    QTest::newRow("durations left over") << "NEC1" << extra << "3 durations left over from duration 68";
    // JVC sends D and F again in each repeat; Sharp sends F, then ~F and F in its repeat.
    Durations jvc = Irp::encode(published("JVC"), {{"D", 4}, {"F", 8}}, 1).encoding->signal;
    // The intro takes 2 + 32 + 2 = 36 durations and the repeat starts with D at once, without a
    // header. Bit 2 is the only 1 in D=4, so shortening its space makes D read 0. The intro still
    // matches, which is why the repeat's 34 durations are reported as left over.
    jvc[36 + 2 * 2 + 1] = 527; // bit 2 of the repeat's D, a 1 sent as 3 units of space
    QTest::newRow("field read twice, differently")
        << "JVC" << jvc << "34 durations left over from duration 36: D reads 0 here but 4 before";
    Durations sharp = Irp::encode(published("Sharp"), {{"D", 4}, {"F", 8}}, 1).encoding->signal;
    const size_t complementStart = 32 + 2 * 5; // the intro's 32 durations, then D:5
    // Swaps the two lengths of space, 792 and 1848 µs, with 1000 as the dividing line, so the bit
    // flips whichever way it was sent. The 64 durations left over are the two frames of the
    // repeat.
    sharp[complementStart + 1] = sharp[complementStart + 1] > 1000 ? 3 * 264 : 7 * 264;
    QTest::newRow("complement in a repeat")
        << "Sharp" << sharp << "64 durations left over from duration 32: F reads";
    const Durations samsung =
        Irp::encode(published("Samsung32"), {{"D", 7}, {"S", 7}, {"F", 2}}, 1).encoding->signal;
    QTest::newRow("another protocol") << "NEC1" << samsung << "duration 0 (4512 µs) does not fit 9024 µs";

    Durations panasonic =
        Irp::encode(published("Panasonic"), {{"D", 1}, {"S", 2}, {"F", 4}}, 1).encoding->signal;
    // The constant 2 has its lowest bit clear; lengthening that space sets it, and 2 becomes 3.
    panasonic[3] = 3 * 432; // the lowest bit of the constant 2:8
    QTest::newRow("wrong constant") << "Panasonic" << panasonic << "a bit field reads 3 where 2 is sent";
    Durations checksum =
        Irp::encode(published("Panasonic"), {{"D", 1}, {"S", 2}, {"F", 4}}, 1).encoding->signal;
    checksum[3 + 2 * 40] = 3 * 432; // the lowest bit of D^S^F (7) is 1 already: flip the next zero
    // The check byte is the sixth, so it starts at bit 40. Its value 7 has the three lowest bits
    // set already, which means the line above changes nothing; bit 43 weighs 8, and 7 + 8 = 15.
    checksum[3 + 2 * 43] = 3 * 432;
    QTest::newRow("wrong check byte") << "Panasonic" << checksum << "a bit field reads 15 where 7 is sent";
    Durations cable = Irp::encode(published("G.I.Cable"), {{"D", 3}, {"F", 0x21}}).encoding->signal;
    // F's eight bits and D's four come before C, so bit 12 is its lowest. C is -(3+1+2) in four
    // bits, which is 10; flipping that bit makes it 11, in conflict with the definition.
    cable[3 + 2 * 12] = cable[3 + 2 * 12] > 3000 ? 4.5 * 490 : 9 * 490; // one bit of C
    QTest::newRow("wrong definition") << "G.I.Cable" << cable << "a bit field reads";
    Durations cutShort = nec;
    cutShort.back() *= 0.1; // a final space may be cut, but not to a tenth
    QTest::newRow("final space far too short") << "NEC1" << cutShort << "duration 67 (";
    // The same frame as Sony12 but with a narrower range for D. The value 20 fits the five bits,
    // so the durations match and only the range check can refuse it.
    const QString narrowSony = QStringLiteral("{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,^45m)*[D:0..15,F:0..127]");
    QTest::newRow("field outside its range")
        << narrowSony << Irp::encode(published("Sony12"), {{"D", 20}, {"F", 3}}, 1).encoding->signal
        << "D = 20 is outside 0..15";
    QTest::newRow("a duration of zero") << "NEC1" << Durations{9000, 0, 564} << "a duration of 0 µs";
    QTest::newRow("nothing") << "NEC1" << Durations{} << "no durations";
}

void TestIrp::decodeRefuses()
{
    QFETCH(QString, protocol);
    QFETCH(Durations, durations);
    QFETCH(QString, error);
    // A protocol by name, or a notation of the test's own.
    const Irp::Protocol irp =
        protocol.startsWith(QLatin1Char('{')) ? parsed(protocol) : published(protocol.toLatin1().constData());
    const Irp::DecodeResult read = Irp::decode(irp, durations);
    QVERIFY(!read.ok);
    QVERIFY2(read.error.startsWith(error), qPrintable(read.error));
    // Leaving out the reasons must not change the verdict, so the same durations are refused
    // again; the message is not looked at in this mode.
    QVERIFY(!Irp::decode(irp, durations, Irp::Reasons::Skipped).ok);
}

// Provides a main without an application object, as nothing here needs an event loop. The moc
// output is included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_APPLESS_MAIN(TestIrp)
#include "tst_irp.moc"
