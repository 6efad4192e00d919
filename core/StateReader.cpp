#include "core/StateReader.h"

#include "core/PlainDecimal.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <sys/stat.h>

namespace zv::xq
{
namespace
{
// JUCE's binary markers for the value types a tree property can hold.
enum VarMarker : juce::uint8
{
    varInt = 1,
    varBoolTrue = 2,
    varBoolFalse = 3,
    varDouble = 4,
    varString = 5,
    varInt64 = 6,
    varArray = 7,
    varBinary = 8,
    varUndefined = 9,
};

// Well-formed UTF-8 as Unicode defines it. JUCE's own check lets overlong forms, surrogates and
// code points past U+10FFFF through; JUCE then counts such text shorter than its bytes and writes
// it back without its terminating zero, so the plug-in's next state would be damaged.
bool isValidUtf8(const juce::uint8* text, std::size_t numBytes)
{
    for (std::size_t i = 0; i < numBytes;)
    {
        const juce::uint8 lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        juce::uint32 code = 0, smallest = 0;
        if ((lead & 0xe0) == 0xc0)
            length = 2, code = lead & 0x1fu, smallest = 0x80;
        else if ((lead & 0xf0) == 0xe0)
            length = 3, code = lead & 0x0fu, smallest = 0x800;
        else if ((lead & 0xf8) == 0xf0)
            length = 4, code = lead & 0x07u, smallest = 0x10000;
        else
            return false;
        if (numBytes - i < length)
            return false;
        for (std::size_t k = 1; k < length; ++k)
        {
            if ((text[i + k] & 0xc0) != 0x80)
                return false;
            code = (code << 6) | (text[i + k] & 0x3fu);
        }
        if (code < smallest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
            return false;
        i += length;
    }
    return true;
}

// Walks the binary value-tree format exactly as JUCE's reader consumes it, without building
// anything, so that JUCE's reader only ever sees data it reads completely and shallowly.
class TreeShape
{
public:
    TreeShape(const juce::uint8* data, std::size_t numBytes) : next(data), end(data + numBytes) {}

    bool isTree(int depth)
    {
        bool empty = true;
        if (depth > StateReader::maxNestingDepth || ++numNodes > StateReader::maxNodes ||
            !skipText(empty) || empty)
            return false;

        int numProperties = 0;
        if (!readCount(numProperties, minPropertyBytes) ||
            numProperties > StateReader::maxPropertiesPerNode)
            return false;
        for (int i = 0; i < numProperties; ++i)
            if (!skipText(empty) || empty || !skipValue(depth + 1))
                return false; // JUCE's reader skips no value after an empty name: out of step

        int numChildren = 0;
        if (!readCount(numChildren, minTreeBytes))
            return false;
        for (int i = 0; i < numChildren; ++i)
            if (!isTree(depth + 1))
                return false;
        return true;
    }

    bool atEnd() const { return next == end; }

private:
    static constexpr std::size_t minTreeBytes = 4;     // "x", 0 properties, 0 children
    static constexpr std::size_t minPropertyBytes = 3; // "x", void value
    static constexpr std::size_t minValueBytes = 1;

    std::size_t remaining() const { return static_cast<std::size_t>(end - next); }

    // OutputStream::writeCompressedInt: a size byte (count of little-endian bytes, sign in the
    // top bit), then those bytes.
    bool readCompressedInt(int& value)
    {
        if (next == end)
            return false;
        const juce::uint8 sizeByte = *next++;
        const std::size_t numBytes = sizeByte & 0x7fu;
        if (numBytes > 4 || remaining() < numBytes)
            return false;
        juce::uint32 magnitude = 0;
        for (std::size_t i = 0; i < numBytes; ++i)
            magnitude |= static_cast<juce::uint32>(next[i]) << (8 * i);
        next += numBytes;
        if (magnitude > 0x7fffffffu)
            return false;
        value =
            (sizeByte & 0x80u) != 0 ? -static_cast<int>(magnitude) : static_cast<int>(magnitude);
        return true;
    }

    // A count whose elements can still fit in the data: JUCE reserves storage for it at once.
    bool readCount(int& count, std::size_t minElementBytes)
    {
        return readCompressedInt(count) && count >= 0 &&
               static_cast<std::size_t>(count) <= remaining() / minElementBytes;
    }

    bool skipText(bool& empty)
    {
        const auto* terminator = static_cast<const juce::uint8*>(std::memchr(next, 0, remaining()));
        if (terminator == nullptr)
            return false;
        const auto length = static_cast<std::size_t>(terminator - next);
        if (!isValidUtf8(next, length))
            return false;
        empty = length == 0;
        next = terminator + 1;
        return true;
    }

    bool skipValue(int depth)
    {
        int numBytes = 0;
        if (!readCompressedInt(numBytes) || numBytes < 0)
            return false;
        if (numBytes == 0) // void
            return true;
        if (remaining() < static_cast<std::size_t>(numBytes))
            return false;

        const juce::uint8 marker = *next;
        const juce::uint8* payload = next + 1;
        const auto payloadBytes = static_cast<std::size_t>(numBytes) - 1;
        next += numBytes;

        switch (marker)
        {
        case varInt:
            return payloadBytes == 4;
        case varInt64:
            return payloadBytes == 8;
        case varBoolTrue:
        case varBoolFalse:
        case varUndefined:
            return payloadBytes == 0;
        case varDouble:
        {
            if (payloadBytes != 8)
                return false;
            const auto bits = juce::ByteOrder::littleEndianInt64(payload);
            double value = 0.0;
            std::memcpy(&value, &bits, sizeof value);
            return std::isfinite(value); // a NaN would reach the parameters as it stands
        }
        case varString:
            // UTF-8 with one terminating zero, as JUCE writes it.
            return payloadBytes >= 1 && payload[payloadBytes - 1] == 0 &&
                   std::memchr(payload, 0, payloadBytes - 1) == nullptr &&
                   isValidUtf8(payload, payloadBytes - 1);
        case varBinary:
            // JUCE compares an empty block through memcmp with a null pointer; this plug-in
            // never stores one.
            return payloadBytes > 0;
        case varArray:
        {
            if (depth > StateReader::maxNestingDepth)
                return false;
            // JUCE reads the elements one by one and ignores the size: they must fill it exactly.
            TreeShape elements(payload, payloadBytes);
            int count = 0;
            if (!elements.readCount(count, minValueBytes))
                return false;
            for (int i = 0; i < count; ++i)
                if (!elements.skipValue(depth + 1))
                    return false;
            return elements.atEnd();
        }
        default:
            return false;
        }
    }

    const juce::uint8* next;
    const juce::uint8* end;
    int numNodes = 0;
};

// A strict, non-recursive check of the XML subset that JUCE writes: one root element, names of
// ASCII letters, digits and "_-:.", quoted attributes, matching end tags, comments, CDATA, and
// processing instructions outside the root element. Anything JUCE's parser could expand into further elements (document
// type declarations, other entities) is refused, so the nesting counted here is the nesting
// JUCE's parser will recurse through.
class XmlShape
{
public:
    explicit XmlShape(const juce::String& text) : p(text.getCharPointer()) {}

    bool isBounded()
    {
        if (!skipMisc())
            return false;

        std::vector<juce::String> open;
        bool rootRead = false;
        while (!(rootRead && open.empty()))
        {
            const juce::juce_wchar c = *p;
            if (c == 0)
                return false;
            if (c == '<')
            {
                // JUCE writes none inside an element, and its parser loops for ever on one
                // followed by text there.
                if (startsWith("<?"))
                    return false;
                bool skipped = false;
                if (!skipCommentOrInstruction(skipped))
                    return false;
                if (skipped)
                    continue;
                if (startsWith("<![CDATA["))
                {
                    if (open.empty() || !skipPast(9, "]]>"))
                        return false;
                }
                else if (p[1] == '/')
                {
                    p += 2;
                    if (open.empty() || readName() != open.back())
                        return false;
                    skipWhitespace();
                    if (*p != '>')
                        return false;
                    ++p;
                    open.pop_back();
                }
                else
                {
                    bool opened = false;
                    juce::String name;
                    if (!readStartTag(name, opened))
                        return false;
                    if (++numElements > StateReader::maxNodes)
                        return false;
                    if (opened)
                    {
                        if (static_cast<int>(open.size()) >= StateReader::maxNestingDepth)
                            return false;
                        open.push_back(name);
                    }
                    rootRead = true;
                }
            }
            else if (open.empty())
            {
                return false; // text outside the root element
            }
            else if (c == '&')
            {
                if (!skipReference())
                    return false;
            }
            else
            {
                ++p;
            }
        }
        return skipMisc() && *p == 0;
    }

private:
    static bool isNameChar(juce::juce_wchar c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == ':' || c == '.';
    }

    bool startsWith(const char* prefix) const
    {
        return juce::CharacterFunctions::compareUpTo(p, juce::CharPointer_ASCII(prefix),
                                                     static_cast<int>(std::strlen(prefix))) == 0;
    }

    bool skipPast(int prefixLength, const char* terminator)
    {
        p += prefixLength;
        const int found = p.indexOf(juce::CharPointer_ASCII(terminator));
        if (found < 0)
            return false;
        p += found + static_cast<int>(std::strlen(terminator));
        return true;
    }

    bool skipWhitespace()
    {
        bool any = false;
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        {
            ++p;
            any = true;
        }
        return any;
    }

    // A comment or a processing instruction (the XML declaration among them) at the current
    // place, if there is one; false when it never ends.
    bool skipCommentOrInstruction(bool& skipped)
    {
        skipped = true;
        if (startsWith("<!--"))
            return skipPast(4, "-->");
        if (startsWith("<?"))
            return skipPast(2, "?>");
        skipped = false;
        return true;
    }

    // Whitespace, comments and processing instructions.
    bool skipMisc()
    {
        for (bool skipped = true; skipped;)
        {
            skipWhitespace();
            if (!skipCommentOrInstruction(skipped))
                return false;
        }
        return true;
    }

    juce::String readName()
    {
        const auto start = p;
        while (isNameChar(*p))
            ++p;
        return juce::String(start, p);
    }

    // At "<": the tag name and attributes up to "/>" (opened false) or ">" (opened true).
    bool readStartTag(juce::String& name, bool& opened)
    {
        ++p;
        name = readName();
        if (name.isEmpty())
            return false; // "<!DOCTYPE", "<!ENTITY", "< a", ...
        for (int numAttributes = 0;; ++numAttributes)
        {
            const bool separated = skipWhitespace();
            if (*p == '/' && p[1] == '>')
            {
                p += 2;
                opened = false;
                return true;
            }
            if (*p == '>')
            {
                ++p;
                opened = true;
                return true;
            }
            if (!separated || numAttributes == StateReader::maxPropertiesPerNode ||
                readName().isEmpty())
                return false;
            skipWhitespace();
            if (*p != '=')
                return false;
            ++p;
            skipWhitespace();
            const juce::juce_wchar quote = *p;
            if (quote != '"' && quote != '\'')
                return false;
            ++p;
            while (*p != quote)
            {
                if (*p == 0 || *p == '<')
                    return false;
                if (*p == '&')
                {
                    if (!skipReference())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            ++p;
        }
    }

    // The five predefined entities (any case, as JUCE reads them) and character references.
    bool skipReference()
    {
        ++p;
        if (*p == '#')
        {
            ++p;
            const bool hex = *p == 'x' || *p == 'X';
            if (hex)
                ++p;
            juce::int64 code = 0;
            int digits = 0;
            for (; *p != ';'; ++p, ++digits)
            {
                const int digit = hex ? juce::CharacterFunctions::getHexDigitValue(*p)
                                      : (*p >= '0' && *p <= '9' ? static_cast<int>(*p - '0') : -1);
                if (digit < 0 || digits >= 8)
                    return false;
                code = code * (hex ? 16 : 10) + digit;
            }
            ++p;
            return digits > 0 && code > 0 && code <= 0x10ffff;
        }
        for (const char* entity : {"amp;", "lt;", "gt;", "quot;", "apos;"})
        {
            const int length = static_cast<int>(std::strlen(entity));
            if (p.compareIgnoreCaseUpTo(juce::CharPointer_ASCII(entity), length) == 0)
            {
                p += length;
                return true;
            }
        }
        return false;
    }

    juce::String::CharPointerType p;
    int numElements = 0;
};

constexpr juce::uint32 legacyXmlMagic = 0x21324356; // "VC2!" read as a little-endian word

// The parameter state reads a stored value as a float: it must be one, and finite.
bool isFiniteFloat(double value)
{
    return std::isfinite(value) && std::abs(value) <= static_cast<double>(std::numeric_limits<float>::max());
}

bool isStoredNumber(const juce::var& value)
{
    if (value.isInt() || value.isInt64())
        return true;
    if (value.isDouble())
        return isFiniteFloat(static_cast<double>(value));
    if (value.isString())
    {
        const auto text = value.toString();
        return isPlainDecimal(text) && isFiniteFloat(text.getDoubleValue());
    }
    return false; // bools, binary data, arrays and void read as 0 or 1, not as a stored value
}

// Every child with an "id" may be a parameter's: JUCE's parameter state matches them by that
// property alone, whatever their type, and reads "value" from them.
bool holdsOnlyNumericParameterValues(const juce::ValueTree& tree)
{
    static const juce::Identifier idProperty{"id"};
    static const juce::Identifier valueProperty{"value"};
    for (const auto& child : tree)
        if (child.hasProperty(idProperty) && child.hasProperty(valueProperty) &&
            !isStoredNumber(child.getProperty(valueProperty)))
            return false;
    return true;
}
} // namespace

juce::ValueTree StateReader::readTree(const void* data, std::size_t numBytes,
                                      const juce::Identifier& rootType)
{
    if (data == nullptr || numBytes == 0 || numBytes > maxStateBytes)
        return {};

    // The root type comes first: most foreign data stops here.
    const auto* bytes = static_cast<const juce::uint8*>(data);
    const juce::String& type = rootType.toString();
    const auto typeBytes = type.getNumBytesAsUTF8();
    if (numBytes <= typeBytes || std::memcmp(bytes, type.toRawUTF8(), typeBytes) != 0 ||
        bytes[typeBytes] != 0)
        return {};

    TreeShape shape(bytes, numBytes);
    if (!shape.isTree(1) || !shape.atEnd())
        return {};

    juce::MemoryInputStream input(data, numBytes, false);
    auto tree = juce::ValueTree::readFromStream(input);
    jassert(input.isExhausted() && tree.hasType(rootType));
    if (!holdsOnlyNumericParameterValues(tree))
        return {};
    return tree;
}

juce::ValueTree StateReader::readTree(const juce::File& file, const juce::Identifier& rootType)
{
    // Only a regular file: opening a pipe or a device for reading could block or never end.
    struct stat status = {};
    if (::stat(file.getFullPathName().toRawUTF8(), &status) != 0 || !S_ISREG(status.st_mode) ||
        file.getSize() > static_cast<juce::int64>(maxStateBytes))
        return {};

    juce::FileInputStream input(file);
    if (!input.openedOk())
        return {};

    // The size may have changed since it was asked: read one byte past the bound at most.
    juce::MemoryBlock content;
    input.readIntoMemoryBlock(content, static_cast<ssize_t>(maxStateBytes + 1));
    return readTree(content.getData(), content.getSize(), rootType);
}

std::unique_ptr<juce::XmlElement> StateReader::readLegacyXml(const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*>(data);
    const auto length = static_cast<int>(juce::ByteOrder::littleEndianInt(bytes + 4));
    if (juce::ByteOrder::littleEndianInt(bytes) != legacyXmlMagic || length <= 0)
        return {};

    const auto textBytes = std::min(numBytes - 8, static_cast<std::size_t>(length));
    if (textBytes > maxStateBytes ||
        !isValidUtf8(reinterpret_cast<const juce::uint8*>(bytes) + 8, textBytes))
        return {};

    const auto text = juce::String::fromUTF8(bytes + 8, static_cast<int>(textBytes));
    if (!XmlShape(text).isBounded())
        return {};
    return juce::XmlDocument::parse(text);
}

} // namespace zv::xq
