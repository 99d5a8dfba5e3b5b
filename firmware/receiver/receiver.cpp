// IR receiver for an ATmega328P at 16 MHz (Arduino Uno or Nano).
//
// A demodulating receiver module (TSOP38238, VS1838B...) drives ICP1 (Arduino pin 8, PB0):
// its output is low while it sees the carrier (a mark) and high otherwise (a space).
// Timer1 time-stamps every edge in hardware, so the widths do not depend on how quickly
// an interrupt runs. Each signal goes out on the UART exactly as Kesmora expects it:
//
//   "s" " <width>" ... " 32767 " "e"
//
// widths in units of 23.2 us, a mark with bit 15 set (32768 added), 32767 for the end.
//
// Buffering: the capture interrupt writes raw tick widths into one ring shared by all
// signals, and the main loop turns them into text for the UART's ring, which the UART's
// interrupt empties. The main loop starts a signal's text as soon as its first width is
// in the ring, so sending never holds up capture: a signal that begins while an earlier
// one is still being sent simply continues in the ring's free part.
//
// A signal ends
//  - after a silence longer than kLongestSpaceUs (the longest space it can count),
//  - when it holds kMaxDurations widths, or when the ring has room only for the end
//    value (a sender far behind): it is then sent as it is, ending with 32767, and the
//    rest of it is ignored until the line has been quiet for kLongestSpaceUs,
//  - when a mark lasts longer than kLongestSpaceUs (not a remote: a lamp or a fault):
//    what came before is sent, and the rest is ignored as above.
// A signal that starts while the ring is full is dropped whole, and a signal with no
// complete mark sends nothing, so every record that leaves is well formed.
//
// Sending: an IR LED on pin 3 (PD3, OC2B) sends a signal the host asks for with one line
//
//   "t CARRIER_HZ D1 D2 ... Dn\n"     (a "\r" before the "\n" is accepted)
//
// carrier 30000..60000 Hz, durations in us (1..65535), marks and spaces alternating from
// a mark, n odd and at most kMaxSendDurations. Timer2 makes the carrier in fast PWM with
// OCR2A as TOP (a count longer now and then, for the fraction of a count) and OCR2B
// giving a third of each period; a mark connects OC2B to the pin and a space disconnects
// it (the pin then shows PORTD3, low). Timer1 keeps counting for reception and times the
// marks and spaces with its second compare unit (OCR1B), so reception's timer is never
// reconfigured. The line is parsed as it arrives; its durations go straight into the free
// part of the capture ring, which reception does not use meanwhile.
//
// The answer is one line: "OK\n" once the last mark has ended, or "NO <reason>\n":
//   1  the line is not "t", a space and decimal numbers, or n is even or 0
//   2  more than kMaxSendDurations durations
//   3  the carrier is outside 30000..60000 Hz
//   4  a duration is 0 or above 65535
//   5  busy: a line came before the last one was answered, or the ring still held so
//      much of a record being reported that the durations did not fit; send it again
// The first fault found is the reason. Answers hold no "s" or "e", so the host's framing
// skips them, and they only go out between records, never inside one.
//
// Reception pauses from the "t" of a line until 10 ms after its last mark (or until a
// refused line is answered), so the board does not capture its own LED: a signal being
// captured when the "t" arrives is cut there and sent as it is, ending with 32767, and
// edges during the pause are ignored. After it, a line that is high waits for the next
// mark (the rest of a signal still going on may then come as a record of its own); a
// line that is low is skipped until quiet, as after power-up.

#include <avr/interrupt.h>
#include <avr/io.h>
#include <avr/sleep.h>
#include <stdint.h>
#include <util/atomic.h>

namespace {

// Settings.
constexpr uint32_t kLongestSpaceUs = 32000;
constexpr uint16_t kMaxDurations = 1000;
constexpr uint16_t kRingValues = 768;
constexpr uint32_t kBaud = 57600;
constexpr uint32_t kUnitTenthsUs = 232;
constexpr uint16_t kMaxSendDurations = 600;
constexpr uint32_t kLowestCarrierHz = 30000;
constexpr uint32_t kHighestCarrierHz = 60000;
constexpr uint16_t kLedHoldOffUs = 10000;

// Timer1 runs at F_CPU / 8: one tick is 0.5 us.
constexpr uint32_t kTimerPrescaler = 8;
constexpr uint32_t kTickTenthsUs = 10 * kTimerPrescaler / (F_CPU / 1000000);
static_assert(kTickTenthsUs * (F_CPU / 1000000) == 10 * kTimerPrescaler,
              "a tick is a whole number of 0.1 us");
constexpr uint32_t kTimeoutTicks32 = kLongestSpaceUs * 10 / kTickTenthsUs;
// The timeout is a compare match one timer lap or less after the last edge.
static_assert(kTimeoutTicks32 < 0xffff, "kLongestSpaceUs must fit in one Timer1 lap");
constexpr uint16_t kTimeoutTicks = kTimeoutTicks32;
constexpr uint8_t kTicksPerUs = 10 / kTickTenthsUs;
static_assert(kTicksPerUs * kTickTenthsUs == 10, "a microsecond is a whole number of ticks");
// A step of the sender's compare unit: under half a lap, so OCR1B never passes TCNT1 by
// more than a lap however late the interrupt runs.
constexpr uint16_t kLongestSendStep = 0x7fff;
// 4 us: more than the compare interrupt takes to set its next point.
constexpr int16_t kShortestSendStep = 8;

// Timer2 counts at F_CPU / 8 for the carrier: a 30 kHz period is 66.7 counts, a 60 kHz one
// 33.3. A period can only be whole counts, so Timer2's overflow interrupt makes some
// periods a count longer, spreading the fraction the way a line is drawn on a grid: the
// carrier comes out right on average, each period within one count (3 % at 60 kHz).
constexpr uint32_t kCarrierCountHz = F_CPU / 8;
static_assert(kCarrierCountHz / kLowestCarrierHz <= 256, "the slowest carrier fits Timer2");
// The durations of a line wait in the ring, beside what is left of a record being sent.
static_assert(kMaxSendDurations < kRingValues - 1, "a line's durations fit in the ring");

// In the ring, a width in ticks; this value ends a signal (no width reaches it).
constexpr uint16_t kEndOfSignal = 0xffff;
constexpr uint16_t kEndOfSignalValue = 32767;
constexpr uint16_t kMarkBit = 32768;
static_assert((kTimeoutTicks32 * kTickTenthsUs + kUnitTenthsUs / 2) / kUnitTenthsUs < kEndOfSignalValue,
              "a space must stay below the end value");

// U2X halves the divider's step: 57143 baud (-0.8 %) where normal speed gives 58824.
constexpr uint16_t kUbrr = (F_CPU + 4 * kBaud) / (8 * kBaud) - 1;

// " 32767 e", or "s" and " 65535": the most one ring value turns into.
constexpr uint8_t kLongestText = 8;
constexpr uint8_t kTxBytes = 64;
static_assert((kTxBytes & (kTxBytes - 1)) == 0, "the UART ring wraps by mask");

enum class CaptureState : uint8_t {
    // Quiet line, waiting for a mark.
    Idle,
    // Storing the widths of a signal.
    InSignal,
    // Ignoring edges until the line has been quiet for the timeout.
    Skipping,
    // Ignoring edges while a line is sent or being read (the ring is the sender's).
    Paused,
};

// The host's line from its first byte to its answer.
enum class LineState : uint8_t {
    // No line, or one that has been answered.
    None,
    // Bytes of a line are arriving.
    Receiving,
    // A whole "t" line waits for the ring to empty and the sender to be between records.
    Ready,
    // The LED is sending it.
    Sending,
    // The last mark has ended: "OK" is due.
    Sent,
    // Refused: "NO <g_lineFault>" is due.
    Refused,
};

enum class ParseState : uint8_t {
    LineStart,
    // After the "t", where a space must follow.
    AfterCommand,
    Numbers,
    // Until the line ends: a fault has been found, or the line came while busy.
    Discarding,
    DiscardingBusy,
};

enum LineFault : uint8_t {
    kNoFault = 0,
    kBadLine = 1,
    kTooManyValues = 2,
    kCarrierOutOfRange = 3,
    kValueOutOfRange = 4,
    kBusy = 5,
};

// Shared between the capture interrupts (writers of the head) and the main loop (the
// tail); 16-bit indices, so the main loop reads the head with interrupts off.
volatile uint16_t g_ring[kRingValues];
volatile uint16_t g_ringHead;
volatile uint16_t g_ringTail;

// Touched by interrupts, which never nest, and by the main loop with interrupts off.
CaptureState g_state;
bool g_lineLow;
uint16_t g_lastEdge;
uint16_t g_signalDurations;

volatile uint8_t g_tx[kTxBytes];
volatile uint8_t g_txHead;
volatile uint8_t g_txTail;

// The line: written by the receive interrupt while Receiving, then read by the main loop
// and the sender's interrupt.
volatile LineState g_lineState = LineState::None;
volatile uint8_t g_lineFault;
// Where the line's durations start in the ring, how many there are, and the carrier.
uint16_t g_lineStart;
volatile uint16_t g_lineCount;
uint16_t g_lineCarrierHz;
// Lines refused as busy whose "NO 5" is still due.
volatile uint8_t g_busyAnswers;
// True from the first mark sent until kLedHoldOffUs after the last.
volatile bool g_ledHoldOff;

// Touched only by the receive interrupt.
ParseState g_parse = ParseState::LineStart;
// The number being read, held at 65536 once it is larger than any value allowed.
uint32_t g_number;
bool g_inNumber;
bool g_haveCarrier;

// Touched only by the sender's compare interrupt once sending has started.
uint16_t g_sendIndex;
uint16_t g_sendCount;
uint16_t g_sendRingIndex;
uint32_t g_sendStepTicksLeft;

// The carrier's period in Timer2 counts and 256ths of a count, and the 256ths owed so far.
uint8_t g_carrierCounts;
uint8_t g_carrierFraction;
uint8_t g_carrierOwed;

uint16_t nextIndex(uint16_t index)
{
    return index + 1 == kRingValues ? 0 : index + 1;
}

uint16_t ringFreeInInterrupt()
{
    const uint16_t head = g_ringHead;
    const uint16_t tail = g_ringTail;
    const uint16_t used = head >= tail ? head - tail : kRingValues - tail + head;
    return kRingValues - 1 - used;
}

void ringAppend(uint16_t value)
{
    g_ring[g_ringHead] = value;
    g_ringHead = nextIndex(g_ringHead);
}

void finishSignal()
{
    if (g_signalDurations > 0)
        ringAppend(kEndOfSignal);
    g_signalDurations = 0;
}

// While a signal is stored, one place stays free for its end value.
void storeWidth(uint16_t ticks)
{
    ringAppend(ticks);
    ++g_signalDurations;
    if (g_signalDurations == kMaxDurations || ringFreeInInterrupt() <= 1) {
        finishSignal();
        g_state = CaptureState::Skipping;
    }
}

// Called with interrupts off. A signal being captured is cut here, as when the ring fills.
void pauseReception()
{
    if (g_state == CaptureState::InSignal)
        finishSignal();
    g_state = CaptureState::Paused;
}

// Called with interrupts off. Listens again once no line is pending and the LED has been
// dark for kLedHoldOffUs; the line's level now decides where capture starts.
void resumeReceptionIfFree()
{
    if (g_state != CaptureState::Paused || g_lineState != LineState::None || g_ledHoldOff)
        return;
    g_lineLow = !(PINB & _BV(PINB0));
    if (g_lineLow)
        TCCR1B |= _BV(ICES1);
    else
        TCCR1B &= static_cast<uint8_t>(~_BV(ICES1));
    g_lastEdge = TCNT1;
    OCR1A = g_lastEdge + kTimeoutTicks;
    // Flags raised during the pause belong to it.
    TIFR1 = _BV(ICF1) | _BV(OCF1A);
    g_state = g_lineLow ? CaptureState::Skipping : CaptureState::Idle;
}

// The LED: Timer2 runs all the time while sending; a mark only connects its output.
void carrierOn()
{
    // Start a fresh period so the mark begins with a whole pulse.
    TCNT2 = OCR2A;
    TCCR2A |= _BV(COM2B1);
}

void carrierOff()
{
    TCCR2A &= static_cast<uint8_t>(~_BV(COM2B1));
    // Disconnected, the pin shows PORTD3: low, the LED dark.
    PORTD &= static_cast<uint8_t>(~_BV(PORTD3));
}

void startCarrierTimer(uint16_t carrierHz)
{
    const uint32_t x256 = (kCarrierCountHz * 256 + carrierHz / 2) / carrierHz;
    g_carrierCounts = static_cast<uint8_t>(x256 >> 8);
    g_carrierFraction = static_cast<uint8_t>(x256);
    g_carrierOwed = 0;
    OCR2A = static_cast<uint8_t>(g_carrierCounts - 1);
    // High for the first third of each period (OC2B is set at BOTTOM, cleared at OCR2B).
    OCR2B = static_cast<uint8_t>((g_carrierCounts + 1) / 3 - 1);
    TCCR2A = _BV(WGM21) | _BV(WGM20);
    TCCR2B = _BV(WGM22) | _BV(CS21);
    if (g_carrierFraction != 0) {
        TIFR2 = _BV(TOV2);
        TIMSK2 = _BV(TOIE2);
    }
}

void stopCarrierTimer()
{
    TIMSK2 = 0;
    TCCR2B = 0;
    TCCR2A = 0;
}

// Moves the sender's compare point on by ticks, in steps the 16-bit compare can reach;
// a long time is halved rather than leaving a last step too short to catch.
void scheduleSendStep(uint32_t ticks)
{
    uint16_t step = static_cast<uint16_t>(ticks);
    if (ticks > kLongestSendStep)
        step =
            ticks - kLongestSendStep > kLongestSendStep ? kLongestSendStep : static_cast<uint16_t>(ticks / 2);
    g_sendStepTicksLeft = ticks - step;
    OCR1B += step;
    // A point that has passed before this interrupt ends would match a lap late: a
    // duration shorter than the interrupt comes out a few microseconds long instead.
    const uint16_t now = TCNT1;
    if (static_cast<int16_t>(OCR1B - now) < kShortestSendStep)
        OCR1B = now + kShortestSendStep;
}

// Called by the main loop, interrupts on, once the ring holds nothing but the line.
void startSending()
{
    startCarrierTimer(g_lineCarrierHz);
    g_sendIndex = 0;
    g_sendCount = g_lineCount;
    g_sendRingIndex = g_lineStart;
    g_sendStepTicksLeft = 0;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        g_lineState = LineState::Sending;
        g_ledHoldOff = true;
        // The first mark starts a few microseconds from now.
        OCR1B = TCNT1 + 16;
        TIFR1 = _BV(OCF1B);
        TIMSK1 |= _BV(OCIE1B);
    }
}

uint16_t ringIndexAfter(uint16_t index, uint16_t count)
{
    const uint16_t sum = index + count;
    return sum >= kRingValues ? sum - kRingValues : sum;
}

void refuseLine(uint8_t fault)
{
    if (g_lineFault == kNoFault)
        g_lineFault = fault;
    g_parse = ParseState::Discarding;
}

void takeNumber()
{
    g_inNumber = false;
    if (!g_haveCarrier) {
        g_haveCarrier = true;
        if (g_number < kLowestCarrierHz || g_number > kHighestCarrierHz)
            refuseLine(kCarrierOutOfRange);
        g_lineCarrierHz = static_cast<uint16_t>(g_number);
        return;
    }
    if (g_lineCount == kMaxSendDurations) {
        refuseLine(kTooManyValues);
        return;
    }
    if (g_number == 0 || g_number > 0xffff) {
        refuseLine(kValueOutOfRange);
        return;
    }
    // The sender's text drains the ring while the line arrives; capture adds nothing.
    if (ringFreeInInterrupt() <= g_lineCount) {
        refuseLine(kBusy);
        return;
    }
    g_ring[ringIndexAfter(g_lineStart, g_lineCount)] = static_cast<uint16_t>(g_number);
    g_lineCount = g_lineCount + 1;
}

void endLine()
{
    if (g_parse == ParseState::DiscardingBusy) {
        if (g_busyAnswers != 0xff)
            g_busyAnswers = g_busyAnswers + 1;
    } else {
        if (g_parse == ParseState::Numbers && g_inNumber)
            takeNumber();
        if (g_lineFault == kNoFault && (!g_haveCarrier || g_lineCount % 2 == 0))
            g_lineFault = kBadLine;
        g_lineState = g_lineFault == kNoFault ? LineState::Ready : LineState::Refused;
    }
    g_parse = ParseState::LineStart;
}

void beginLine(char first)
{
    if (g_lineState != LineState::None) {
        g_parse = ParseState::DiscardingBusy;
        return;
    }
    g_lineState = LineState::Receiving;
    g_lineFault = kNoFault;
    g_lineCount = 0;
    g_haveCarrier = false;
    g_inNumber = false;
    if (first != 't') {
        // Not a line for this board: refused without pausing reception.
        g_parse = ParseState::Discarding;
        g_lineFault = kBadLine;
        return;
    }
    pauseReception();
    g_lineStart = g_ringHead;
    g_parse = ParseState::AfterCommand;
}

// One byte of the host's line, as it arrives.
void parseLineByte(char c)
{
    if (c == '\n') {
        if (g_parse != ParseState::LineStart)
            endLine();
        return;
    }
    switch (g_parse) {
    case ParseState::LineStart:
        if (c != '\r')
            beginLine(c);
        break;
    case ParseState::AfterCommand:
        if (c == ' ')
            g_parse = ParseState::Numbers;
        else
            refuseLine(kBadLine);
        break;
    case ParseState::Numbers:
        if (c >= '0' && c <= '9') {
            if (!g_inNumber) {
                g_inNumber = true;
                g_number = 0;
            }
            if (g_number <= 0xffff)
                g_number = g_number * 10 + static_cast<uint8_t>(c - '0');
            if (g_number > 0xffff)
                g_number = 0x10000;
        } else if (c == ' ' || c == '\r') {
            if (g_inNumber)
                takeNumber();
        } else {
            refuseLine(kBadLine);
        }
        break;
    case ParseState::Discarding:
    case ParseState::DiscardingBusy:
        break;
    }
}

} // namespace

ISR(TIMER1_CAPT_vect)
{
    const uint16_t at = ICR1;
    if (g_state == CaptureState::Paused)
        return;
    const bool low = !(PINB & _BV(PINB0));
    // Wait for the edge that leaves the level the line has now. The level, not the edge
    // that was armed, says what happened: a glitch shorter than this interrupt's latency
    // then leaves the level unchanged and is ignored whole.
    if (low)
        TCCR1B |= _BV(ICES1);
    else
        TCCR1B &= static_cast<uint8_t>(~_BV(ICES1));
    if (low == g_lineLow)
        return;
    g_lineLow = low;
    const uint16_t ticks = at - g_lastEdge;
    g_lastEdge = at;
    OCR1A = at + kTimeoutTicks;

    switch (g_state) {
    case CaptureState::Idle:
        if (low) {
            // Room for a width and the end value, else the signal is dropped whole.
            g_state = ringFreeInInterrupt() >= 2 ? CaptureState::InSignal : CaptureState::Skipping;
            g_signalDurations = 0;
        }
        break;
    case CaptureState::InSignal:
        storeWidth(ticks);
        break;
    case CaptureState::Skipping:
    case CaptureState::Paused:
        break;
    }
}

// Fires kTimeoutTicks after the last edge, and once a lap after that while the line
// stays as it is.
ISR(TIMER1_COMPA_vect)
{
    // A match that was already pending when a new edge moved OCR1A is stale.
    if (g_state == CaptureState::Paused || static_cast<uint16_t>(TCNT1 - g_lastEdge) < kTimeoutTicks)
        return;
    if (g_state == CaptureState::InSignal)
        finishSignal();
    g_state = g_lineLow ? CaptureState::Skipping : CaptureState::Idle;
}

// Each compare ends a mark or space (or a step of a long one) and starts the next.
ISR(TIMER1_COMPB_vect)
{
    if (g_sendStepTicksLeft != 0) {
        scheduleSendStep(g_sendStepTicksLeft);
        return;
    }
    if (g_sendIndex < g_sendCount) {
        const bool mark = (g_sendIndex & 1) == 0;
        if (mark)
            carrierOn();
        else
            carrierOff();
        scheduleSendStep(static_cast<uint32_t>(g_ring[g_sendRingIndex]) * kTicksPerUs);
        g_sendRingIndex = nextIndex(g_sendRingIndex);
        ++g_sendIndex;
    } else if (g_sendIndex == g_sendCount) {
        // n is odd: this ends the last mark.
        carrierOff();
        stopCarrierTimer();
        ++g_sendIndex;
        g_lineState = LineState::Sent;
        scheduleSendStep(static_cast<uint32_t>(kLedHoldOffUs) * kTicksPerUs);
    } else {
        g_ledHoldOff = false;
        TIMSK1 &= static_cast<uint8_t>(~_BV(OCIE1B));
        resumeReceptionIfFree();
    }
}

// At each period's TOP: the next period (OCR2A takes it at BOTTOM) is a count longer
// whenever the owed fractions make a whole count.
ISR(TIMER2_OVF_vect)
{
    const uint16_t owed = static_cast<uint16_t>(g_carrierOwed) + g_carrierFraction;
    g_carrierOwed = static_cast<uint8_t>(owed);
    OCR2A = static_cast<uint8_t>(g_carrierCounts - 1 + (owed >> 8));
}

ISR(USART_RX_vect)
{
    const bool frameError = UCSR0A & _BV(FE0);
    const char c = static_cast<char>(UDR0);
    // A garbled byte can only spoil the line it belongs to.
    parseLineByte(frameError ? '?' : c);
}

ISR(USART_UDRE_vect)
{
    UDR0 = g_tx[g_txTail];
    g_txTail = (g_txTail + 1) & (kTxBytes - 1);
    if (g_txTail == g_txHead)
        UCSR0B &= static_cast<uint8_t>(~_BV(UDRIE0));
}

namespace {

uint8_t txFree()
{
    return kTxBytes - 1 - ((g_txHead - g_txTail) & (kTxBytes - 1));
}

void txPut(char c)
{
    g_tx[g_txHead] = static_cast<uint8_t>(c);
    g_txHead = (g_txHead + 1) & (kTxBytes - 1);
}

void txPutNumber(uint16_t value)
{
    char digits[5];
    uint8_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0)
        txPut(digits[--count]);
}

void txPutText(const char *text)
{
    while (*text != '\0')
        txPut(*text++);
}

void txStart()
{
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        UCSR0B |= _BV(UDRIE0);
    }
}

uint16_t unitsFromTicks(uint16_t ticks)
{
    const uint32_t units = (static_cast<uint32_t>(ticks) * kTickTenthsUs + kUnitTenthsUs / 2) / kUnitTenthsUs;
    // A width of 0 would read as a space (32768) or as nothing; the receiver saw something.
    return units == 0 ? 1 : static_cast<uint16_t>(units);
}

bool ringHasValue()
{
    uint16_t head;
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        head = g_ringHead;
    }
    return head != g_ringTail;
}

// The sender's place in the text of the record being sent.
bool g_inRecord = false;
bool g_nextIsMark = false;

// "NO 5\n": the longest answer.
constexpr uint8_t kLongestAnswer = 5;

bool answerDue()
{
    if (g_inRecord || txFree() < kLongestAnswer)
        return false;
    const LineState state = g_lineState;
    return state == LineState::Sent || state == LineState::Refused
           || (g_busyAnswers != 0 && (state == LineState::None || state == LineState::Receiving));
}

// The ring then holds nothing but the line, so no record is left to start meanwhile.
bool sendingDue()
{
    return g_lineState == LineState::Ready && !g_inRecord && !g_ledHoldOff && !ringHasValue();
}

bool workWaiting()
{
    return (ringHasValue() && txFree() >= kLongestText) || answerDue() || sendingDue();
}

// An answer for the line before a busy one goes first: the host reads them in order.
void sendAnswer()
{
    const LineState state = g_lineState;
    if (state == LineState::Sent) {
        txPutText("OK\n");
    } else if (state == LineState::Refused) {
        txPutText("NO ");
        txPutNumber(g_lineFault);
        txPut('\n');
    } else {
        txPutText("NO ");
        txPutNumber(kBusy);
        txPut('\n');
        ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
        {
            g_busyAnswers = g_busyAnswers - 1;
        }
        txStart();
        return;
    }
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        g_lineState = LineState::None;
        resumeReceptionIfFree();
    }
    txStart();
}

void sendOneValue()
{
    const uint16_t value = g_ring[g_ringTail];
    ATOMIC_BLOCK(ATOMIC_RESTORESTATE)
    {
        g_ringTail = nextIndex(g_ringTail);
    }
    if (!g_inRecord) {
        txPut('s');
        g_inRecord = true;
        g_nextIsMark = true;
    }
    if (value == kEndOfSignal) {
        txPutText(" 32767 e");
        g_inRecord = false;
    } else {
        const uint16_t units = unitsFromTicks(value);
        txPut(' ');
        txPutNumber(g_nextIsMark ? units + kMarkBit : units);
        g_nextIsMark = !g_nextIsMark;
    }
    txStart();
}

void setUp()
{
    // Pull-up for a module with an open-collector output, set once while the line is idle.
    DDRB &= static_cast<uint8_t>(~_BV(DDB0));
    PORTB |= _BV(PORTB0);

    UBRR0 = kUbrr;
    UCSR0A = _BV(U2X0);
    UCSR0C = _BV(UCSZ01) | _BV(UCSZ00);
    UCSR0B = _BV(TXEN0) | _BV(RXEN0) | _BV(RXCIE0);

    // The LED's pin drives its transistor low (dark) until a mark connects Timer2 to it.
    PORTD &= static_cast<uint8_t>(~_BV(PORTD3));
    DDRD |= _BV(DDD3);

    // Timer1 counts freely; edges are captured with the noise canceller on.
    TCCR1A = 0;
    TCCR1B = _BV(ICNC1) | _BV(CS11);
    g_lineLow = !(PINB & _BV(PINB0));
    if (g_lineLow)
        TCCR1B |= _BV(ICES1);
    g_lastEdge = TCNT1;
    OCR1A = g_lastEdge + kTimeoutTicks;
    // Whatever the line does at power-up is not a whole signal.
    g_state = CaptureState::Skipping;
    TIMSK1 = _BV(ICIE1) | _BV(OCIE1A);

    set_sleep_mode(SLEEP_MODE_IDLE);
}

} // namespace

int main()
{
    setUp();
    sei();
    for (;;) {
        if (answerDue()) {
            sendAnswer();
            continue;
        }
        if (sendingDue()) {
            startSending();
            continue;
        }
        if (ringHasValue() && txFree() >= kLongestText) {
            sendOneValue();
            continue;
        }
        // Sleep only if no interrupt brought work since the check: sei takes effect after
        // the next instruction, so nothing can slip in before sleep.
        cli();
        if (!workWaiting()) {
            sleep_enable();
            sei();
            sleep_cpu();
            sleep_disable();
        }
        sei();
    }
}
