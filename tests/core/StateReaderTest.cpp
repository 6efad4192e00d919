// The reader of stored states at its bounds; what a refused blob does to a plug-in is tested with
// the plug-in.
#include "tests/support/TreeBytes.h"
#include "core/StateReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
using zv::test::bytesOf;
using zv::test::legacyXmlBlob;
using zv::test::withEmptyRootProperties;
using zv::xq::StateReader;

// The root type every read in this file expects; a stored tree whose root has another type is
// refused, as the file test shows by asking for "Other".
const juce::Identifier corvane{"Corvane"};

juce::ValueTree read(const juce::MemoryBlock& block)
{
    // Hands the reader a raw pointer and byte count, the same way a host's state blob would
    // arrive, rather than a MemoryBlock.
    return StateReader::readTree(block.getData(), block.getSize(), corvane);
}

// Trees nested `depth` deep (the root counts as 1).
juce::ValueTree nestedTrees(int depth)
{
    juce::ValueTree root(corvane);
    auto inner = root;
    // The loop runs depth - 1 times, so depth 1 gives the bare root, and depth 3 gives root →
    // level → level, each child appended under the one before.
    for (int level = 1; level < depth; ++level)
    {
        juce::ValueTree child("level");
        inner.appendChild(child, nullptr);
        // ValueTree is a shared handle, so reassigning it only moves the cursor down one level;
        // the root returned below still owns the whole chain.
        inner = child;
    }
    return root;
}

// A root whose property holds arrays nested `depth` deep.
juce::ValueTree nestedArrays(int depth)
{
    // For depth 2 the property becomes [[1]]. Together with the root, that makes depth + 1 levels,
    // which is why the bounds test passes maxNestingDepth - 1 for its accepted case.
    juce::var value(1);
    for (int level = 0; level < depth; ++level)
        value = juce::var(juce::Array<juce::var>{value});
    return juce::ValueTree(corvane).setProperty("arrays", value, nullptr);
}

TEST(StateReader, ReadsEveryValueTypeBack)
{
    // The explicit length of 3 keeps the embedded zero byte as part of the block instead of ending
    // the string there.
    juce::MemoryBlock binary("\x00\x01\xff", 3);
    juce::ValueTree tree(corvane);
    // One property for each kind of var the reader must carry back: an int64 beyond 32 bits (1 <<
    // 40 = 1099511627776), both booleans, an empty string, a void var, binary data, and an array
    // that mixes kinds and nests.
    tree.setProperty("int", 7, nullptr)
        .setProperty("int64", juce::int64(1) << 40, nullptr)
        .setProperty("yes", true, nullptr)
        .setProperty("no", false, nullptr)
        .setProperty("double", -6.25, nullptr)
        .setProperty("text", juce::String::fromUTF8("Bässe \xe2\x86\x92 fine"), nullptr)
        .setProperty("empty", "", nullptr)
        .setProperty("void", juce::var(), nullptr)
        .setProperty("binary", binary, nullptr)
        .setProperty("array", juce::Array<juce::var>{1, "two", juce::Array<juce::var>{3.0}},
                     nullptr);
    tree.appendChild(juce::ValueTree("PARAM").setProperty("id", "sat_drive", nullptr), nullptr);
    tree.getOrCreateChildWithName("preset_state", nullptr).setProperty("mute0", true, nullptr);

    // A round trip: bytesOf writes the tree and read parses it again. isEquivalentTo then compares
    // types, properties and children recursively, and the XML is printed only when they differ.
    const auto back = read(bytesOf(tree));
    ASSERT_TRUE(back.isValid());
    EXPECT_TRUE(back.isEquivalentTo(tree)) << back.toXmlString();
}

TEST(StateReader, AParameterValueIsAFiniteNumberOrItsExactDecimalText)
{
    // The rule applies to the "value" of a PARAM that has an id. Text must be a whole decimal
    // number with no spaces, hex or units, and it must fit a float: "3.4e38" is accepted, while
    // "3.5e38" and 1e300 exceed the float maximum of about 3.40e38. Non-numeric vars are refused.
    const struct
    {
        juce::var value;
        bool accepted;
    } cases[] = {
        {0.5, true},          {-100, true},           {juce::int64(1) << 40, true},
        {"-12.5", true},      {"1e-05", true},        {"+3", true},
        {".5", true},         {"3.4e38", true},       {"nan", false},
        {"-inf", false},      {"3.5e38", false},      {"0x10", false},
        {" 1", false},        {"1 ", false},          {"1e", false},
        {"", false},          {"-", false},           {"12dB", false},
        {1e300, false},       {true, false},          {juce::var(), false},
        {juce::Array<juce::var>{1}, false},           {juce::MemoryBlock(4, true), false},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh tree, so every expectation judges a single value on its own.
        juce::ValueTree tree(corvane);
        tree.appendChild(juce::ValueTree("PARAM").setProperty("id", "sat_drive", nullptr)
                             .setProperty("value", c.value, nullptr),
                         nullptr);
        EXPECT_EQ(read(bytesOf(tree)).isValid(), c.accepted) << c.value.toString();
    }

    // Without an id nothing reads the value as a parameter's.
    juce::ValueTree loose(corvane);
    // The value here is the same text that is refused for a PARAM, yet it is accepted because the
    // child has no id.
    loose.appendChild(juce::ValueTree("notes").setProperty("value", "nan", nullptr), nullptr);
    EXPECT_TRUE(read(bytesOf(loose)).isValid());
}

TEST(StateReader, TextMustBeWellFormedUtf8)
{
    // Found by the fuzz target: JUCE's own check let "\xc0\xad" through in a tree's type, and the
    // state written back lost that name's terminating zero.
    const struct
    {
        const char* bytes;
        bool accepted;
    } cases[] = {
        {"\xe2\x82\xac", true},      {"\xf0\x9f\x8e\xb8", true}, {"\xc3\xa4", true},
        {"\xc0\xad", false},         {"\xe0\x80\xaf", false},    {"\xf0\x80\x80\xaf", false},
        {"\xed\xa0\x80", false},     {"\xf4\x90\x80\x80", false}, {"\xe2\x82", false},
        {"\x80", false},             {"\xff", false},
    };
    for (const auto& c : cases)
    {
        const std::string text = c.bytes;
        // The placeholder has the same byte length as the bytes under test, so patching it in
        // place leaves every length field in the written blob correct.
        const juce::String placeholder = juce::String::repeatedString("@", static_cast<int>(text.size()));
        // In a tree's type, in a property's name and in a text value.
        juce::ValueTree withChild(corvane);
        withChild.appendChild(juce::ValueTree(placeholder), nullptr);
        const juce::ValueTree trees[] = {
            withChild,
            juce::ValueTree(corvane).setProperty(juce::Identifier(placeholder), 1, nullptr),
            juce::ValueTree(corvane).setProperty("text", placeholder, nullptr),
        };
        for (const auto& tree : trees)
        {
            auto blob = bytesOf(tree);
            auto* bytes = static_cast<char*>(blob.getData());
            const auto at = std::search(bytes, bytes + blob.getSize(), text.begin(), text.end()) - bytes;
            // The bytes under test must be absent before patching; otherwise the later search
            // could not show that they arrived only through the patch.
            ASSERT_EQ(at, blob.getSize()) << "placeholder bytes already there";
            // This search finds the first run of '@' as long as the text, which is the placeholder
            // written into the type, the property name or the value.
            const auto place = std::search(bytes, bytes + blob.getSize(), placeholder.toRawUTF8(),
                                           placeholder.toRawUTF8() + text.size()) - bytes;
            ASSERT_LT(static_cast<std::size_t>(place), blob.getSize());
            std::memcpy(bytes + place, text.data(), text.size());

            const auto read = StateReader::readTree(blob.getData(), blob.getSize(), corvane);
            EXPECT_EQ(read.isValid(), c.accepted) << juce::String::toHexString(text.data(), int(text.size()));
            if (read.isValid())
            {
                // An accepted blob must write back byte for byte the same, so nothing accepted is
                // altered in storage.
                EXPECT_EQ(bytesOf(read), blob) << "what is accepted is written back as it came";
            }
        }
        // The same bytes in a legacy XML blob's text.
        const std::string xml = "<Corvane a=\"" + text + "\"/>";
        // The legacy blob is built by hand as a leading int, then the XML's byte count, then the
        // XML itself.
        juce::MemoryOutputStream legacy;
        legacy.writeInt(0x21324356);
        legacy.writeInt(static_cast<int>(xml.size()));
        legacy.write(xml.data(), xml.size());
        EXPECT_EQ(StateReader::readLegacyXml(legacy.getData(), legacy.getDataSize()) != nullptr, c.accepted);
    }
}

TEST(StateReader, AnEmptyBinaryValueIsRefused)
{
    // Found by the fuzz target: comparing such a state (A/B, the preset's modified flag) made
    // JUCE call memcmp with a null pointer.
    const auto withBinary = [](std::size_t size, bool inArray)
    {
        // A zero-filled block of the given size; size 0 yields the empty value that must be
        // refused, and size 1 the smallest one accepted.
        const juce::var block{juce::MemoryBlock(size, true)};
        return juce::ValueTree(corvane).setProperty(
            "data", inArray ? juce::var(juce::Array<juce::var>{block}) : block, nullptr);
    };
    // Each check is made both for a direct property and inside an array, so the refusal cannot
    // depend on where the block sits.
    for (const bool inArray : {false, true})
    {
        EXPECT_FALSE(read(bytesOf(withBinary(0, inArray))).isValid()) << inArray;
        EXPECT_TRUE(read(bytesOf(withBinary(1, inArray))).isValid()) << inArray;
    }
}

TEST(StateReader, BoundsAreInclusive)
{
    // Both bounds are exercised, at the limit and one past it, to show the limit itself is
    // accepted.
    EXPECT_TRUE(read(bytesOf(nestedTrees(StateReader::maxNestingDepth))).isValid());
    EXPECT_FALSE(read(bytesOf(nestedTrees(StateReader::maxNestingDepth + 1))).isValid());
    // The root is level 1, its property's outer array level 2.
    EXPECT_TRUE(read(bytesOf(nestedArrays(StateReader::maxNestingDepth - 1))).isValid());
    EXPECT_FALSE(read(bytesOf(nestedArrays(StateReader::maxNestingDepth))).isValid());

    // A binary property filling the blob to the byte.
    const auto sizeWith = [](std::size_t payload)
    {
        return bytesOf(juce::ValueTree(corvane).setProperty(
            "data", juce::MemoryBlock(payload, true), nullptr));
    };
    // The blob for an empty payload is measured, and two bytes are added because a large payload's
    // size field takes two more bytes. A payload of maxStateBytes - overhead then makes the blob
    // exactly maxStateBytes, as the next assertion checks before relying on it.
    const auto overhead = sizeWith(0).getSize() + 2; // the size field grows by two bytes
    const auto largest = sizeWith(StateReader::maxStateBytes - overhead);
    ASSERT_EQ(largest.getSize(), StateReader::maxStateBytes);
    EXPECT_TRUE(read(largest).isValid());
    // One payload byte more pushes the blob one byte past the limit.
    EXPECT_FALSE(read(sizeWith(StateReader::maxStateBytes - overhead + 1)).isValid());
}

// Property names are p0, p1 and so on, each holding its index. Setting them through the handle
// changes the caller's tree, so callers may ignore the returned copy.
juce::ValueTree withProperties(juce::ValueTree tree, int count)
{
    for (int i = 0; i < count; ++i)
        tree.setProperty("p" + juce::String(i), i, nullptr);
    return tree;
}

TEST(StateReader, PropertiesOfANodeAndNodesOfATreeAreBounded)
{
    constexpr int properties = StateReader::maxPropertiesPerNode;
    constexpr int nodes = StateReader::maxNodes;
    const auto atLevel = [](int level, int count)
    {
        // Level 0 is the root itself; for level 2 the chain is three deep and the walk below
        // reaches the grandchild.
        auto tree = nestedTrees(level + 1);
        auto node = tree;
        for (int i = 0; i < level; ++i)
            node = node.getChild(0);
        withProperties(node, count);
        return tree;
    };
    // The root and `children` children, and `grandchildren` under the first of them.
    const auto family = [](int children, int grandchildren)
    {
        juce::ValueTree root(corvane);
        for (int i = 0; i < children; ++i)
            root.appendChild(juce::ValueTree("PARAM"), nullptr);
        for (int i = 0; i < grandchildren; ++i)
            root.getChild(0).appendChild(juce::ValueTree("flag"), nullptr);
        return root;
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock blob;
        bool accepted;
    } cases[] = {
        {"properties of the root at the bound", bytesOf(atLevel(0, properties)), true},
        {"one more on the root", bytesOf(atLevel(0, properties + 1)), false},
        {"one more on a child", bytesOf(atLevel(1, properties + 1)), false},
        {"one more on a grandchild", bytesOf(atLevel(2, properties + 1)), false},
        {"the bound on each of two nodes", bytesOf(withProperties(atLevel(1, properties), properties)), true},
        {"nodes at the bound", bytesOf(family(nodes - 1, 0)), true},
        {"one node more", bytesOf(family(nodes, 0)), false},
        {"nodes at the bound, across levels", bytesOf(family(nodes - 11, 10)), true},
        {"one node more, across levels", bytesOf(family(nodes - 11, 11)), false},
        // Just under 1 MiB; JUCE read it in 15 to 20 s.
        {"170 000 empty root properties",
         withEmptyRootProperties(bytesOf(juce::ValueTree(corvane)), 170000), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read(c.blob).isValid(), c.accepted) << c.name;
}

TEST(StateReader, FilesAreReadWholeAndBounded)
{
    const juce::TemporaryFile temporary(".zvp");
    const auto& file = temporary.getFile();
    const auto tree = juce::ValueTree(corvane).setProperty("x", 1, nullptr);
    const auto bytes = bytesOf(tree);

    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    EXPECT_TRUE(StateReader::readTree(file, corvane).isEquivalentTo(tree));
    // The same bytes are refused when another root type is expected.
    EXPECT_FALSE(StateReader::readTree(file, "Other").isValid());

    // A blob cut short by one byte must fail rather than yield a partial tree.
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize() - 1));
    EXPECT_FALSE(StateReader::readTree(file, corvane).isValid());

    // A valid tree followed by zero padding to one byte over the limit is refused, so a file is
    // judged by its whole size and not by the prefix that parses.
    juce::MemoryBlock large(StateReader::maxStateBytes + 1, true);
    large.copyFrom(bytes.getData(), 0, bytes.getSize());
    ASSERT_TRUE(file.replaceWithData(large.getData(), large.getSize()));
    EXPECT_FALSE(StateReader::readTree(file, corvane).isValid());

    // A missing file and a directory both yield an invalid tree instead of an error.
    EXPECT_FALSE(StateReader::readTree(file.getSiblingFile("missing.zvp"), corvane).isValid());
    EXPECT_FALSE(StateReader::readTree(file.getParentDirectory(), corvane).isValid());
}

TEST(StateReader, LegacyXmlOnlyWhenWellFormedAndBounded)
{
    const auto nested = [](int depth)
    {
        return juce::String::repeatedString("<a>", depth) +
               juce::String::repeatedString("</a>", depth);
    };
    // One element with `count` attributes; a root with `count - 1` empty children.
    const auto attributes = [](int count)
    {
        std::string text = "<r";
        for (int i = 0; i < count; ++i)
            text += " a" + std::to_string(i) + "=\"\"";
        return juce::String(text + "/>");
    };
    const auto elements = [](int count)
    {
        return "<r>" + juce::String::repeatedString("<a/>", count - 1) + "</r>";
    };
    struct Case
    {
        juce::String text;
        bool accepted;
    };
    // Comments, CDATA, character references and the five standard entities are accepted. A DOCTYPE
    // with entity declarations, unknown entities, &#0;, mismatched or unclosed tags, unquoted
    // attributes, a second root, text before the root and empty text are all refused.
    const Case cases[] = {
        {"<Corvane a=\"1\" b='x &amp; &#x41; &#66;'/>", true},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- saved -->\n<Corvane>"
         "<PARAM id=\"sat_drive\" value=\"30.0\"/><t>a &lt; b &gt; c</t><![CDATA[<x>]]>"
         "</Corvane>\n",
         true},
        {"<root attr=\"/>\"><b/></root>", true},
        {"<r><!-- note --> text <b/></r>", true},
        // Found by the fuzz target: JUCE's parser never returns from this one.
        {"<r><?pi?>\r?</r>", false},
        {"<r><b/><?pi x?></r>", false},
        {nested(StateReader::maxNestingDepth), true},
        {nested(StateReader::maxNestingDepth + 1), false},
        {nested(100000), false},
        {"<!DOCTYPE r [<!ENTITY e \"<a><a></a></a>\">]><r>&e;</r>", false},
        {"<r>&<a><a><a></a></a></a>;</r>", false}, // JUCE would parse the entity's name
        {"<r>&unknown;</r>", false},
        {"<r>&#0;</r>", false},
        {"<r><a></b></r>", false},
        {attributes(StateReader::maxPropertiesPerNode), true},
        {attributes(StateReader::maxPropertiesPerNode + 1), false},
        {elements(StateReader::maxNodes), true},
        {elements(StateReader::maxNodes + 1), false},
        {attributes(90000), false}, // JUCE parsed it in 0.3 s, and 145 000 in 0.9 s
        {"<r a=\"<\"/>", false},
        {"<r a=1/>", false},
        {"<r/><r/>", false},
        {"text<r/>", false},
        {"<r>", false},
        {"", false},
    };
    for (const Case& c : cases)
    {
        // legacyXmlBlob wraps the text in the header that readLegacyXml expects, so each case
        // tests only the XML.
        const auto blob = legacyXmlBlob(c.text);
        const auto xml = StateReader::readLegacyXml(blob.getData(), blob.getSize());
        EXPECT_EQ(xml != nullptr, c.accepted) << c.text.substring(0, 80);
    }

    // Not a legacy blob at all.
    const auto good = legacyXmlBlob("<r/>");
    // Only the first 8 bytes are passed, the two header ints, whose length promises XML that is
    // not there.
    EXPECT_EQ(StateReader::readLegacyXml(good.getData(), 8), nullptr);
    juce::MemoryBlock otherMagic(good);
    otherMagic[0] = 'X';
    EXPECT_EQ(StateReader::readLegacyXml(otherMagic.getData(), otherMagic.getSize()), nullptr);
    juce::MemoryBlock negativeLength(good);
    // MemoryOutputStream writes ints little-endian, so byte 7 is the top byte of the length;
    // setting its high bit makes the length negative.
    negativeLength[7] = static_cast<char>(0x80);
    EXPECT_EQ(StateReader::readLegacyXml(negativeLength.getData(), negativeLength.getSize()),
              nullptr);
}
} // namespace
