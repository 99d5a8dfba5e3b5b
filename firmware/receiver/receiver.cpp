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

// Timer1 runs at F_CPU / 8: one tick is 0.5 us.
constexpr uint32_t kTimerPrescaler = 8;
constexpr uint32_t kTickTenthsUs = 10 * kTimerPrescaler / (F_CPU / 1000000);
static_assert(kTickTenthsUs * (F_CPU / 1000000) == 10 * kTimerPrescaler,
              "a tick is a whole number of 0.1 us");
constexpr uint32_t kTimeoutTicks32 = kLongestSpaceUs * 10 / kTickTenthsUs;
// The timeout is a compare match one timer lap or less after the last edge.
static_assert(kTimeoutTicks32 < 0xffff, "kLongestSpaceUs must fit in one Timer1 lap");
constexpr uint16_t kTimeoutTicks = kTimeoutTicks32;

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
};

// Shared between the capture interrupts (writers of the head) and the main loop (the
// tail); 16-bit indices, so the main loop reads the head with interrupts off.
volatile uint16_t g_ring[kRingValues];
volatile uint16_t g_ringHead;
volatile uint16_t g_ringTail;

// Touched only by the timer interrupts, which never nest.
CaptureState g_state;
bool g_lineLow;
uint16_t g_lastEdge;
uint16_t g_signalDurations;

volatile uint8_t g_tx[kTxBytes];
volatile uint8_t g_txHead;
volatile uint8_t g_txTail;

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

} // namespace

ISR(TIMER1_CAPT_vect)
{
    const uint16_t at = ICR1;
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
        break;
    }
}

// Fires kTimeoutTicks after the last edge, and once a lap after that while the line
// stays as it is.
ISR(TIMER1_COMPA_vect)
{
    // A match that was already pending when a new edge moved OCR1A is stale.
    if (static_cast<uint16_t>(TCNT1 - g_lastEdge) < kTimeoutTicks)
        return;
    if (g_state == CaptureState::InSignal)
        finishSignal();
    g_state = g_lineLow ? CaptureState::Skipping : CaptureState::Idle;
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

bool workWaiting()
{
    return ringHasValue() && txFree() >= kLongestText;
}

// The sender's place in the text of the record being sent.
bool g_inRecord = false;
bool g_nextIsMark = false;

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
    UCSR0B = _BV(TXEN0);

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
        if (workWaiting()) {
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
