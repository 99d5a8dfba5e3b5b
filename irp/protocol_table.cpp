#include "irp/protocol_table.h"

#include "irp/irp_expression.h"

#include <QHash>

namespace Irp {

namespace {

// One line a protocol. The notations are IrpTransmogrifier's (IrpProtocols.xml) unless a
// comment says otherwise. The kernel columns hold ir-ctl's name, the keymap's protocol
// and variant and the scancode layout; each layout is checked against what `ir-ctl -S`
// sends, or where ir-ctl has no encoder (xmp, rcmm), against the kernel decoder's reading
// of our frames (tests/tst_protocol_table.cpp).
struct Row {
    const char *name;
    const char *irp;
    const char *flipper;
    const char *irCtl;
    const char *keymapProtocol;
    const char *keymapVariant;
    const char *scancode;
    const char *fieldNames;
};

// clang-format off
const Row rows[] = {
    // The NEC family. The kernel sends a single frame, no dittos: its "nec" is NEC1 with S
    // at its default (~D); its "nec-x" carries any S, given here on NEC2; its "nec-32"
    // sends the command's second byte in place of ~F, which is NEC1-f16.
    {"NEC1", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..255]",
     "NEC", "nec", "nec", "nec", "D<<8|F", ""},
    {"NEC1-f16", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:16,1,^108m,(16,-4,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..65535]",
     "NECext", "nec32", "nec", "nec-32", "S<<24|D<<16|F", ""},
    {"NEC2", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m)*[D:0..255,S:0..255=255-D,F:0..255]",
     "", "necx", "nec", "nec-x", "D<<16|S<<8|F", ""},
    {"NECx1", "{38.4k,564}<1,-1|1,-3>(8,-8,D:8,S:8,F:8,~F:8,1,^108m,(8,-8,D:1,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..255]",
     "", "", "", "", "", ""},
    {"48-NEC1", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,E:8,~E:8,1,^108m,(16,-4,1,^108m)*)[D:0..255,S:0..255=255-D,F:0..255,E:0..255]",
     "", "", "", "", "", ""},
    {"48-NEC2", "{38.4k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,E:8,~E:8,1,^108m)*[D:0..255,S:0..255=255-D,F:0..255,E:0..255]",
     "", "", "", "", "", ""},
    {"Pioneer", "{40k,564}<1,-1|1,-3>(16,-8,D:8,S:8,F:8,~F:8,1,^108m)*[D:0..255,S:0..255=255-D,F:0..255]",
     "", "", "", "", "", ""},
    {"Dgtec", "{38k,560}<1,-1|1,-3>(16,-8,D:8,F:8,~F:8,1,^108m,(16,-4,1,^108m)*)[D:0..255,F:0..255]",
     "", "", "", "", "", ""},
    // LC7461: a 13-bit address (D, then S's 5 bits) and the command, each with its inverse.
    {"Aiwa", "{38.123k,550}<1,-1|1,-3>(16,-8,D:8,S:5,~D:8,~S:5,F:8,~F:8,1,-42,(16,-8,1,-165)*)[D:0..255,S:0..31,F:0..255]",
     "", "sanyo", "sanyo", "", "S<<16|D<<8|F", ""},
    // As ir-facts.md gives it (the notation of NECx2 without S's default).
    {"Samsung32", "{38.4k,564}<1,-1|1,-3>(8,-8,D:8,S:8,F:8,~F:8,1,^108m)*[D:0..255,S:0..255,F:0..255]",
     "Samsung32", "", "", "", "", ""},
    {"Samsung20", "{38.4k,564}<1,-1|1,-3>(8,-8,D:6,S:6,F:8,1,^100m)*[D:0..63,S:0..63,F:0..255]",
     "", "", "", "", "", ""},
    {"Samsung36", "{37.9k,560,33%}<1,-1|1,-3>(4500u,-4500u,D:8,S:8,1,-9,E:4,F:8,~F:8,1,^108m)*[D:0..255,S:0..255,F:0..255,E:0..15]",
     "", "", "", "", "", ""},

    // Sony SIRC.
    {"Sony12", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,^45m)*[D:0..31,F:0..127]",
     "SIRC", "sony12", "sony", "sony-12", "D<<16|F", ""},
    {"Sony15", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:8,^45m)*[D:0..255,F:0..127]",
     "SIRC15", "sony15", "sony", "sony-15", "D<<16|F", ""},
    {"Sony20", "{40k,600}<1,-1|2,-1>(4,-1,F:7,D:5,S:8,^45m)*[D:0..31,S:0..255,F:0..127]",
     "SIRC20", "sony20", "sony", "sony-20", "D<<16|S<<8|F", "S=extended"},

    // Philips RC5 and RC6. RC5's command bit 6 is the inverted second start bit.
    {"RC5", "{36k,msb,889}<1,-1|-1,1>((1,~F:1:6,T:1,D:5,F:6,^114m)*,T=1-T)[D:0..31,F:0..127,T@:0..1=0]",
     "RC5", "rc5", "rc-5", "rc-5", "D<<8|F", "D=system"},
    {"RC5x", "{36k,msb,889}<1,-1|-1,1>((1,~S:1:6,T:1,D:5,-4,S:6,F:6,^114m)*,T=1-T)[D:0..31,S:0..127,F:0..63,T@:0..1=0]",
     "", "rc5x_20", "rc-5", "rc-5x-20", "D<<16|S<<8|F", "D=system S=command F=data"},
    {"RC5-7F", "{36k,msb,889}<1,-1|-1,1>((1,~D:1:5,T:1,D:5,F:7,^114m)*,T=1-T)[D:0..63,F:0..127,T@:0..1=0]",
     "", "", "", "", "", "D=system"},
    // The kernel's rc-5-sz; its scancode bit 13 is the second bit sent, here always 1.
    {"StreamZap", "{36k,msb,889}<1,-1|-1,1>(1,~F:1:6,T:1,D:6,F:6,^114m)*[D:0..63,F:0..63,T:0..1]",
     "", "rc5_sz", "rc-5", "rc-5-sz", "(~F:1:6)<<13|D<<6|F", ""},
    {"AdNotam", "{35.7k,895,msb}<1,-1|-1,1>(1,-2,1,D:6,F:6,^114m)*[D:0..63,F:0..63]",
     "", "", "", "", "", ""},
    {"RC6", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,0:3,<-2,2|2,-2>(T:1),D:8,F:8,^107m)*,T=1-T)[D:0..255,F:0..255,T@:0..1=0]",
     "RC6", "rc6_0", "rc-6", "rc-6-0", "D<<8|F", ""},
    {"RC6-M-16", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,M:3,<-2,2|2,-2>(T:1),D:8,F:8,^107m)*,T=1-T)[D:0..255,F:0..255,M:0..7,T@:0..1=0]",
     "", "", "", "", "", "M=mode"},
    {"RC6-6-20", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,6:3,<-2,2|2,-2>(T:1),D:8,S:4,F:8,-100m)*,T=1-T)[D:0..255,S:0..15,F:0..255,T@:0..1=0]",
     "", "rc6_6a_20", "rc-6", "rc-6-6a-20", "D<<12|S<<8|F", ""},
    // IrpTransmogrifier's "Replay".
    {"RC6-6-24", "{36k,444,msb}<-1,1|1,-1>(6,-2,1:1,6:3,<-2,2|2,-2>(T:1),D:8,S:8,F:8,-100m)*[D:0..255,S:0..255,F:0..255,T@:0..1=0]",
     "", "rc6_6a_24", "rc-6", "rc-6-6a-24", "D<<16|S<<8|F", ""},
    // RC6-M-32 in mode 6: the kernel's rc-6-6a-32, for vendors other than MCE's 0x800f.
    {"RC6-6-32", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,6:3,<-2,2|2,-2>(T:1),OEM1:8,OEM2:8,D:8,F:8,^107m)*,T=1-T)[OEM1:0..255,OEM2:0..255,D:0..255,F:0..255,T@:0..1=0]",
     "", "rc6_6a_32", "rc-6", "rc-6-6a-32", "OEM1<<24|OEM2<<16|D<<8|F", "OEM1=vendor OEM2=vendor2"},
    {"RC6-M-32", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,M:3,<-2,2|2,-2>(T:1),OEM1:8,OEM2:8,D:8,F:8,^107m)*,T=1-T)[OEM1:0..255,OEM2:0..255,D:0..255,F:0..255,M:0..7,T@:0..1=0]",
     "", "", "", "", "", "M=mode OEM1=vendor OEM2=vendor2"},
    // RC6 mode 6 with vendor 128 and the toggle in the data, as Windows Media Center
    // remotes send it. S is held to 15, Microsoft's 0x800f that the kernel's rc-6-mce
    // stands for; other vendors are RC6-6-32. The kernel reports T as the key's toggle,
    // not in the scancode.
    {"MCE", "{36k,444,msb}<-1,1|1,-1>((6,-2,1:1,6:3,-2,2,OEM1:8,S:8,T:1,D:7,F:8,^107m)*,T=1-T){OEM1=128}[D:0..127,S:15..15=15,F:0..255,T@:0..1=0]",
     "", "rc6_mce", "rc-6", "rc-6-mce", "OEM1<<24|S<<16|D<<8|F", ""},

    // The Kaseikyo family: 48 bits after two vendor bytes.
    {"Panasonic", "{37k,432}<1,-1|1,-3>(8,-4,2:8,32:8,D:8,S:8,F:8,(D^S^F):8,1,-173)*[D:0..255,S:0..255,F:0..255]",
     "", "", "", "", "", ""},
    {"Panasonic2", "{37k,432}<1,-1|1,-3>(8,-4,2:8,32:8,D:8,S:8,X:8,F:8,(D^S^X^F):8,1,-173)*[D:0..255,S:0..255,F:0..255,X:0..255]",
     "", "", "", "", "", ""},
    {"Kaseikyo", "{37k,432}<1,-1|1,-3>(8,-4,M:8,N:8,X:4,D:4,S:8,F:8,E:4,C:4,1,-173)*{X=((M^N)::4)^(M^N),chksum=D^S^F^(E*16),C=chksum::4^chksum}[D:0..15,S:0..255,F:0..255,E:0..15,M:0..255,N:0..255]",
     "Kaseikyo", "", "", "", "", "M=vendor N=vendor2"},
    {"JVC-48", "{37k,432}<1,-1|1,-3>(8,-4,3:8,1:8,D:8,S:8,F:8,(D^S^F):8,1,-173)*[D:0..255,S:0..255,F:0..255]",
     "", "", "", "", "", ""},
    {"Denon-K", "{37k,432}<1,-1|1,-3>(8,-4,84:8,50:8,0:4,D:4,S:4,F:12,((D*16)^S^(F*16)^(F:8:4)):8,1,-173)*[D:0..15,S:0..15,F:0..4095]",
     "", "", "", "", "", ""},
    {"Fujitsu", "{37k,432}<1,-1|1,-3>(8,-4,20:8,99:8,0:4,E:4,D:8,S:8,F:8,1,-110)*[D:0..255,S:0..255=D,F:0..255,E:0..15=0]",
     "", "", "", "", "", ""},
    {"SharpDVD", "{38k,400}<1,-1|1,-3>(8,-4,170:8,90:8,15:4,D:4,S:8,F:8,E:4,C:4,1,-48)*{C=D^S:4:0^S:4:4^F:4:0^F:4:4^E:4}[D:0..15,S:0..255,F:0..255,E:0..15=1]",
     "", "", "", "", "", ""},
    {"Teac-K", "{37k,432}<1,-1|1,-3>(8,-4,67:8,83:8,X:4,D:4,S:8,F:8,T:8,1,-100,(8,-8,1,-100)*){T=D+S:4:0+S:4:4+F:4:0+F:4:4}[D:0..15,S:0..255,F:0..255,X:0..15=1]",
     "", "", "", "", "", "T=checksum"},
    {"Mitsubishi-K", "{37k,432}<1,-1|1,-3>(8,-4,35:8,203:8,X:4,D:8,S:8,F:8,T:4,1,-100)*{X=6,T=-S:4:0-S:4:4-F:4:0-F:4:4+15}[D:0..255,F:0..255,S:0..255]",
     "", "", "", "", "", "T=checksum"},

    // Pulse distance with other framings.
    {"JVC", "{37.9k,527,33%}<1,-1|1,-3>(16,-8,D:8,F:8,1,^59.08m,(D:8,F:8,1,^46.42m)*)[D:0..255,F:0..255]",
     "", "jvc", "jvc", "", "D<<8|F", ""},
    {"Sharp", "{38k,264}<1,-3|1,-7>(D:5,F:8,1:2,1,-165,D:5,~F:8,2:2,1,-165)*[D:0..31,F:0..255]",
     "", "sharp", "sharp", "", "D<<8|F", ""},
    {"Denon", "{38k,264}<1,-3|1,-7>(D:5,F:8,0:2,1,-165,D:5,~F:8,3:2,1,-165)*[D:0..31,F:0..255]",
     "", "", "", "", "", ""},
    {"G.I.Cable", "{38.7k,490}<1,-4.5|1,-9>(18,-9,F:8,D:4,C:4,1,-84,(18,-4.5,1,-178)*){C=-(D+F:4+F:4:4)}[D:0..15,F:0..255]",
     "", "", "", "", "", ""},
    {"Emerson", "{36.7k,872}<1,-1|1,-3>(4,-4,D:6,F:6,~D:6,~F:6,1,-39)*[D:0..63,F:0..63]",
     "", "", "", "", "", ""},
    {"ScAtl-6", "{57.6k,846}<1,-1|1,-3>(4,-4,D:6,F:6,~D:6,~F:6,1,-40)*[D:0..63,F:0..63]",
     "", "", "", "", "", ""},
    {"Sampo", "{38.4k,833}<1,-1|1,-3>(4,-4,D:6,F:6,S:6,~F:6,1,-39)*[D:0..63,S:0..63,F:0..63]",
     "", "", "", "", "", ""},
    {"Panasonic_Old", "{57.6k,833}<1,-1|1,-3>(4,-4,D:5,F:6,~D:5,~F:6,1,-44m)*[D:0..31,F:0..63]",
     "", "", "", "", "", ""},
    {"Bose", "{38k,500,msb}<1,-1|1,-3>(2,-3,F:8,~F:8,1,-50m)*[F:0..255]",
     "", "", "", "", "", ""},
    {"RCA", "{58k,460,msb}<1,-2|1,-4>(8,-8,D:4,F:8,~D:4,~F:8,1,-16)*[D:0..15,F:0..255]",
     "RCA", "", "", "", "", ""},
    {"RCA-38", "{38.7k,460,msb}<1,-2|1,-4>(8,-8,D:4,F:8,~D:4,~F:8,1,-16)*[D:0..15,F:0..255]",
     "", "", "", "", "", ""},
    // As ir-facts.md gives it; the 21-bit variant is not this entry.
    {"Dyson", "{38k,780}<1,-1|1,-2>(3,-1,D:7,F:6,T:-2,1,-100m,(3,-1,1:1,1,-60m)*)[D:0..127,F:0..63,T:0..3]",
     "", "", "", "", "", "T=sequence"},
    {"Proton", "{38.5k,500}<1,-1|1,-3>(16,-8,D:8,1,-8,F:8,1,^63m)*[D:0..255,F:0..255]",
     "", "", "", "", "", ""},
    {"Audiovox", "{40k,500}<1,-1|1,-3>(16,-8,D:8,1,-8,F:8,1,-40)*[D:0..255,F:0..255]",
     "", "", "", "", "", ""},
    {"Mitsubishi", "{32.6k,300}<1,-3|1,-7>(D:8,F:8,1,-80)*[D:0..127,F:0..255]",
     "", "", "", "", "", ""},
    {"Kathrein", "{38k,540}<1,-1|1,-3>(16,-8,D:4,~D:4,F:8,~F:8,1,^105m,(16,-8,F:8,1,^105m)+)[D:0..15,F:0..255]",
     "", "", "", "", "", ""},
    {"Logitech", "{38k,127}<3,-4|3,-8>(31,-36,D:4,~D:4,F:8,~F:8,3,-50m)*[D:0..15,F:0..255]",
     "", "", "", "", "", ""},
    {"Konka", "{38k,500,msb}<1,-3|1,-5>(6,-6,D:8,F:8,1,-8,1,-46)*[D:0..255,F:0..255]",
     "", "", "", "", "", ""},
    {"Thomson7", "{33k,500}<1,-4|1,-9>((D:4,T:1,F:7,1,^80m)*,T=1-T)[D:0..15,F:0..127,T@:0..1=0]",
     "", "", "", "", "", ""},

    // Biphase with a leader, sent as one start frame and repeats that differ.
    {"Blaupunkt", "{30.3k,512}<-1,1|1,-1>(1,-5,1023:10,-44,(1,-5,1:1,F:6,D:3,-236)+,1,-5,1023:10,-44)[F:0..63,D:0..7]",
     "", "", "", "", "", ""},
    {"CanalSatLD", "{56k,320,msb}<-1,1|1,-1>(T=0,(1,-1,D:7,S:6,T:1,0:1,F:6,~F:1,-85m,T=1)+)[D:0..127,S:0..63,F:0..63]",
     "", "", "", "", "", ""},
    {"TDC-38", "{38k,315,msb}<-1,1|1,-1>(1,-1,D:5,S:5,F:7,-89m)*[D:0..31,S:0..31,F:0..127]",
     "", "", "", "", "", ""},
    {"NRC17", "{500,38k,25%}<-1,1|1,-1>(1,-5,1:1,254:8,255:8,-28,(1,-5,1:1,F:8,D:8,-220)*,1,-5,1:1,254:8,255:8,-200)[D:0..255,F:0..255]",
     "", "", "", "", "", ""},

    // XMP: a nibble a symbol, two half frames with a checksum nibble each, T 0 in the first
    // frame and 8 in repeats. IrpTransmogrifier writes that toggle as the variation
    // [T=0][T=8]; here it is an assignment before the repeated frame and one at its end.
    // The kernel's xmp reads F as 16 bits (XMP-1 and XMP-2 alike) and only T=0 frames.
    {"XMP", "{38k,136,msb}<210u,-760u|210u,-896u|210u,-1032u|210u,-1168u|210u,-1304u|210u,-1449u|210u,-1576u|210u,-1712u|210u,-1848u|210u,-1984u|210u,-2120u|210u,-2256u|210u,-2392u|210u,-2528u|210u,-2664u|210u,-2800u>"
            "(T=0,(S:4:4,C1:4,S:4,15:4,OEM:8,D:8,210u,-13.8m,S:4:4,C2:4,T:4,S:4,F:16,210u,-80.4m,T=8)+)"
            "{C1=-(S+S::4+15+OEM+OEM::4+D+D::4),C2=-(S+S::4+T+F+F::4+F::8+F::12)}[F:0..65535,D:0..255,S:0..255,OEM:0..255=68]",
     "", "xmp", "xmp", "", "D<<24|S<<16|F", "OEM=vendor"},
    // XMP with the command's low byte 0; IrpTransmogrifier sends (F*256):16, written here
    // as F:8,0:8 so that F is read back.
    {"XMP-1", "{38k,136,msb}<210u,-760u|210u,-896u|210u,-1032u|210u,-1168u|210u,-1304u|210u,-1449u|210u,-1576u|210u,-1712u|210u,-1848u|210u,-1984u|210u,-2120u|210u,-2256u|210u,-2392u|210u,-2528u|210u,-2664u|210u,-2800u>"
              "(T=0,(S:4:4,C1:4,S:4,15:4,OEM:8,D:8,210u,-13.8m,S:4:4,C2:4,T:4,S:4,F:8,0:8,210u,-80.4m,T=8)+)"
              "{C1=-(S+S::4+15+OEM+OEM::4+D+D::4),C2=-(S+S::4+T+256*F+16*F+F+F::4)}[D:0..255,S:0..255,F:0..255,OEM:0..255=68]",
     "", "xmp", "xmp", "", "D<<24|S<<16|F<<8", "OEM=vendor"},
    {"XMP-2", "{38k,136,msb}<210u,-760u|210u,-896u|210u,-1032u|210u,-1168u|210u,-1304u|210u,-1449u|210u,-1576u|210u,-1712u|210u,-1848u|210u,-1984u|210u,-2120u|210u,-2256u|210u,-2392u|210u,-2528u|210u,-2664u|210u,-2800u>"
              "(T=0,(S:4:4,C1:4,S:4,15:4,OEM:8,D:8,210u,-13.8m,S:4:4,C2:4,T:4,S:4,F:16,210u,-80.4m,T=8)+)"
              "{C1=-(S+S::4+15+OEM+OEM::4+D+D::4),C2=-(S+S::4+T+F+F::4+F::8+F::12)}[D:0..255,S:0..255,F:0..255,OEM:0..255=68]",
     "", "xmp", "xmp", "", "D<<24|S<<16|F", "OEM=vendor"},

    // RC-MM (Philips): two bits a space after a short mark. IrpTransmogrifier's Nokia
    // entries are its 12, 24 and 32 bit forms, which the kernel reads as the bits sent; in
    // 32 bits it takes bit 15 as a toggle out of the scancode unless bits 19 and 18 are set.
    {"Nokia12", "{36k,1p,msb}<6,-10|6,-16|6,-22|6,-28>(15,-10,D:4,F:8,6,^100m)*[D:0..15,F:0..255]",
     "", "rcmm12", "rc-mm", "rc-mm-12", "D<<8|F", ""},
    {"Nokia", "{36k,1p,msb}<6,-10|6,-16|6,-22|6,-28>(15,-10,D:8,S:8,F:8,6,^100m)*[D:0..255,S:0..255,F:0..255]",
     "", "rcmm24", "rc-mm", "rc-mm-24", "D<<16|S<<8|F", ""},
    {"Nokia32", "{36k,1p,msb}<6,-10|6,-16|6,-22|6,-28>((15,-10,D:8,S:8,T:1,X:7,F:8,6,^100m)*,T=1-T)[D:0..255,S:0..255,F:0..255,T@:0..1=0,X:0..127]",
     "", "rcmm32", "rc-mm", "rc-mm-32", "D<<24|S<<16|(T*(S:2:2==3))<<15|X<<8|F", "X=system"},

    // Four symbols of two bits; DirecTV's lead-in mark is 10 units in the first frame and
    // 5 in repeats (IrpTransmogrifier's variation [10][5], written as a named duration).
    {"DirecTV", "{38k,600,msb}<1,-1|1,-2|2,-1|2,-2>(L=10,(L,-2,D:4,F:8,C:4,1,-50,L=5)+){C=7*(F:2:6)+5*(F:2:4)+3*(F:2:2)+(F:2)}[D:0..15,F:0..255]",
     "", "", "", "", "", ""},
    {"Epson", "{38.4k,577}<2,-1|1,-2|1,-1|2,-2>((4,-1,D:8,T1:2,OBC:6,T2:2,S:8,1,-75m)*,(4,-1,D:8,~F1:2,OBC:6,~F2:2,S:8,1,-250m))[D:0..255,S:0..255,OBC:0..63,T1:0..3,T2:0..3,F1:0..3,F2:0..3]",
     "", "", "", "", "", "OBC=command"},
    {"Xiaomi", "{36k,290,msb}<2,-2|2,-3|2,-4|2,-5>(1000u,-2,D:8,F:8,C:4,2,^30m)*{C=(D:4:4^D:4^F:4:4^F:4)}[D:0..255,F:0..255]",
     "", "", "", "", "", ""},
    // B&O at 455 kHz: a gap of 2 units repeats the bit before, 1 unit is a 0 and 3 a 1;
    // the symbols' assignments carry that from bit to bit.
    {"B&O", "{455k,3125,msb}<200u,-zeroGap,zeroGap=2,oneGap=3|200u,-oneGap,zeroGap=1,oneGap=2>(200u,-1,200u,-1,200u,-5,D:9,F:8,200u,-4,200u,-100m){zeroGap=1,oneGap=3}[D:0..511,F:0..255]",
     "", "", "", "", "", ""},
    // Zenith sends F in D bits, each as two symbols (01 for 0, 10 for 1), after a start of
    // one or two pulses (S). IrpTransmogrifier cannot read back a width that is a field, so
    // each width has its own entry, with the bit pairs written out as one bit coding.
    {"Zenith5", "{40k,520,msb}<1,-10|1,-1,1,-8>(S:1,<1,-10,1,-1,1,-8|1,-1,1,-8,1,-10>(F:5),-90m)*[S:0..1,F:0..31]",
     "", "", "", "", "", "S=start"},
    {"Zenith6", "{40k,520,msb}<1,-10|1,-1,1,-8>(S:1,<1,-10,1,-1,1,-8|1,-1,1,-8,1,-10>(F:6),-90m)*[S:0..1,F:0..63]",
     "", "", "", "", "", "S=start"},
    {"Zenith7", "{40k,520,msb}<1,-10|1,-1,1,-8>(S:1,<1,-10,1,-1,1,-8|1,-1,1,-8,1,-10>(F:7),-90m)*[S:0..1,F:0..127]",
     "", "", "", "", "", "S=start"},
    {"Zenith8", "{40k,520,msb}<1,-10|1,-1,1,-8>(S:1,<1,-10,1,-1,1,-8|1,-1,1,-8,1,-10>(F:8),-90m)*[S:0..1,F:0..255]",
     "", "", "", "", "", "S=start"},
    // No IrpProtocols notation: written from the protocol's description. Symphony air
    // coolers: no header, 12 bits msb first, a 1 a long mark and a short space, sent at least
    // four times 6.6 ms apart; the carrier is not described, 38 kHz is taken.
    {"Symphony", "{38k,msb}<400u,-1250u|1250u,-400u>(F:12,-6.6m)4+[F:0..4095]",
     "", "", "", "", "", ""},
    // No IrpProtocols notation: written from the description of WowWee toys, a 6.7 ms mark
    // and 8 bits, each a space (833 µs for 0, 3333 µs for 1) closed by an 833 µs mark. The
    // bit order, carrier and gap between frames are not described: msb first, 38 kHz and
    // 50 ms are taken.
    {"WowWee", "{38k,msb}<-833u,833u|-3333u,833u>(6700u,F:8,-50m)*[F:0..255]",
     "", "", "", "", "", ""},
};
// clang-format on

const QHash<QString, QString> &usualFieldNames()
{
    static const QHash<QString, QString> names{
        {QStringLiteral("D"), QStringLiteral("address")},
        {QStringLiteral("S"), QStringLiteral("subdevice")},
        {QStringLiteral("F"), QStringLiteral("command")},
        {QStringLiteral("T"), QStringLiteral("toggle")},
        {QStringLiteral("E"), QStringLiteral("extension")},
    };
    return names;
}

std::vector<ProtocolEntry> entriesOf(const Row *begin, const Row *end)
{
    std::vector<ProtocolEntry> entries;
    for (const Row *row = begin; row != end; ++row) {
        ProtocolEntry entry;
        entry.name = QString::fromUtf8(row->name);
        entry.irp = QString::fromUtf8(row->irp);
        entry.flipperName = QString::fromUtf8(row->flipper);
        if (*row->irCtl) {
            entry.kernel =
                KernelProtocol{QString::fromUtf8(row->irCtl), QString::fromUtf8(row->keymapProtocol),
                               QString::fromUtf8(row->keymapVariant), QString::fromUtf8(row->scancode)};
        }
        entry.fieldNames = QString::fromUtf8(row->fieldNames);
        entries.push_back(entry);
    }
    return entries;
}

const QString LayoutName = QStringLiteral("kernel_scancode");

// The layout parsed by the engine itself, as the one definition of a minimal notation;
// its names are the fields it is computed from.
std::optional<Protocol> parsedLayout(const QString &layout, QString &error)
{
    ParseResult parsed = parse(QStringLiteral("<1,-1|1,-3>(1){%1=%2}").arg(LayoutName, layout));
    if (!parsed.ok()) {
        error =
            QStringLiteral("the scancode layout \"%1\" does not parse: %2").arg(layout, parsed.error.message);
        return std::nullopt;
    }
    return std::move(parsed.protocol);
}

void collectNames(const Expression &expression, QStringList &names)
{
    if (expression.kind == Expression::Kind::Name && !names.contains(expression.name))
        names << expression.name;
    for (const ExpressionPtr &operand : expression.operands)
        collectNames(*operand, names);
}

} // namespace

QString ProtocolEntry::fieldName(const QString &field) const
{
    for (const QString &pair : fieldNames.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const qsizetype equals = pair.indexOf(QLatin1Char('='));
        if (equals > 0 && pair.left(equals) == field)
            return pair.mid(equals + 1);
    }
    return usualFieldNames().value(field, field);
}

const std::vector<ProtocolEntry> &protocolTable()
{
    static const std::vector<ProtocolEntry> table = entriesOf(std::begin(rows), std::end(rows));
    return table;
}

const ProtocolEntry *protocolEntry(const QString &name)
{
    for (const ProtocolEntry &entry : protocolTable()) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}

FieldsResult withDefaults(const Protocol &protocol, const Fields &fields)
{
    FieldsResult result;
    try {
        Internal::Environment env(protocol);
        env.setAll(fields);
        Fields out = fields;
        // In the order of the parameters, so a default may use the fields before it.
        for (const Parameter &parameter : protocol.parameters) {
            if (!env.variable(parameter.slot) && parameter.defaultValue) {
                const qint64 value = env.evaluate(*parameter.defaultValue);
                env.set(parameter.slot, value);
                out.insert(parameter.name, value);
            }
        }
        result.fields = out;
    } catch (const Internal::Failure &failure) {
        result.error = failure.message;
    } catch (const Internal::UnknownName &unknown) {
        result.error = QStringLiteral("no value for %1").arg(unknown.name);
    }
    return result;
}

ScancodeResult kernelScancode(const ProtocolEntry &entry, const Protocol &protocol, const Fields &fields)
{
    ScancodeResult result;
    if (!entry.kernel) {
        result.error = QStringLiteral("%1 has no kernel protocol").arg(entry.name);
        return result;
    }
    const std::optional<Protocol> layout = parsedLayout(entry.kernel->scancode, result.error);
    if (!layout)
        return result;
    const FieldsResult complete = withDefaults(protocol, fields);
    if (!complete.fields) {
        result.error = complete.error;
        return result;
    }
    try {
        // The layout's names are the protocol's fields and definitions (MCE's OEM1).
        Internal::Environment fromProtocol(protocol);
        fromProtocol.setAll(*complete.fields);
        Internal::Environment env(*layout);
        for (size_t slot = 0; slot < layout->names.size(); ++slot) {
            const int there = protocol.slotOf(layout->names[slot]);
            if (there >= 0) {
                if (const std::optional<qint64> value = fromProtocol.valueIfKnown(there))
                    env.set(int(slot), *value);
            }
        }
        result.scancode = env.evaluate(*layout->definition(LayoutName)->value);
    } catch (const Internal::Failure &failure) {
        result.error = failure.message;
    } catch (const Internal::UnknownName &unknown) {
        result.error = QStringLiteral("no value for %1").arg(unknown.name);
    }
    return result;
}

QStringList kernelScancodeFields(const ProtocolEntry &entry)
{
    QStringList names;
    QString error;
    if (!entry.kernel)
        return names;
    if (const std::optional<Protocol> layout = parsedLayout(entry.kernel->scancode, error))
        collectNames(*layout->definition(LayoutName)->value, names);
    return names;
}

} // namespace Irp
