/*
 * Turns a protocol and its field values into signal durations by handing the work to a matching
 * known form or codec. The overloads that take a name resolve it to a Protocol first and then call
 * the ones that take a Protocol. A protocol or name with no match gives an empty vector.
 */
#include "decode/decode_internal.h"
#include "decode/known_forms.h"

namespace IrDecode {

namespace {

const Internal::Codec *codecOf(Protocol protocol)
{
    // Built on the first call and not changed afterwards, so the pointers returned into it stay
    // valid.
    static const std::vector<Internal::Codec> codecs = [] {
        std::vector<Internal::Codec> all;
        for (auto family : {Internal::necFamilyCodecs, Internal::kaseikyoCodecs, Internal::sharpDenonCodecs,
                            Internal::rcaCodecs}) {
            const std::vector<Internal::Codec> some = family();
            all.insert(all.end(), some.begin(), some.end());
        }
        return all;
    }();
    for (const Internal::Codec &codec : codecs) {
        if (protocol == codec.protocol)
            return &codec;
    }
    return nullptr;
}

} // namespace

std::vector<double> encode(Protocol protocol, const std::vector<std::pair<QString, quint64>> &fields)
{
    // Known forms take precedence: the codecs are searched only for a protocol that has none.
    if (const Internal::KnownForm *form = Internal::knownFormOf(protocol))
        return Internal::encodeKnown(*form, fields);
    const Internal::Codec *codec = codecOf(protocol);
    return codec ? codec->frame(fields) : std::vector<double>();
}

std::vector<double> encodeRepeat(Protocol protocol, const std::vector<std::pair<QString, quint64>> &fields)
{
    const Internal::Codec *codec = codecOf(protocol);
    // Known forms are not consulted here, so a protocol without a codec, or whose codec has no
    // repeat function, gives an empty result.
    return codec && codec->repeat ? codec->repeat(fields) : std::vector<double>();
}

std::vector<double> encode(const QString &protocol, const std::vector<std::pair<QString, quint64>> &fields)
{
    const std::optional<Protocol> known = protocolFromName(protocol);
    return known ? encode(*known, fields) : std::vector<double>();
}

std::vector<double> encodeRepeat(const QString &protocol,
                                 const std::vector<std::pair<QString, quint64>> &fields)
{
    const std::optional<Protocol> known = protocolFromName(protocol);
    return known ? encodeRepeat(*known, fields) : std::vector<double>();
}

} // namespace IrDecode
