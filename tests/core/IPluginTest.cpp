// The framework base through a small product processor: state tree, host blob, listeners, soft
// bypass, preset-state flags and re-attachment of the current preset, with settings and presets
// in a temporary home folder.
#include "tests/support/TreeBytes.h"
#include "core/IPlugin.h"

#include "tests/core/TestProcessor.h"
#include "tests/support/GuardedState.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
using zv::test::bytesOf;
using zv::test::guarded;
using zv::test::legacyXmlBlob;
using zv::test::withEmptyRootProperties;
using namespace zv::xq::corvane::v1;
using Events = std::vector<std::string>;
using zv::test::RecordingListener;
using zv::test::TestProcessor;
using zv::xq::IPlugin;

// Hands getStateInformation a fresh, empty block so that the result is only what the plugin
// writes. The tests compare these blocks byte for byte.
juce::MemoryBlock stateOf(IPlugin& plugin)
{
    juce::MemoryBlock block;
    plugin.getStateInformation(block);
    return block;
}

void restore(IPlugin& plugin, const juce::MemoryBlock& blob)
{
    // Passes the blob as a host would, with its size narrowed to int. The empty block of the
    // refused-blob cases arrives as a size of 0.
    plugin.setStateInformation(blob.getData(), static_cast<int>(blob.getSize()));
}

juce::ValueTree parameterChild(IPlugin& plugin, const char* identifier)
{
    // Looks the parameter up in the live state tree by its "id" property alone, so the child's
    // type plays no part in the match.
    return guarded(plugin).valueTreeState.state.getChildWithProperty("id", identifier);
}

// A change the user makes: recorded by the undo manager as a transaction of its own.
void changeWithUndo(IPlugin& plugin, const char* identifier, double value)
{
    // Opening a new transaction first makes the following write an undo step of its own. That is
    // what lets the tests check that a restore clears the history and a refused blob keeps it.
    guarded(plugin).undoManager.beginNewTransaction();
    // Writing through the undo manager is what makes canUndo true. The tests assert that this also
    // moves abState from 0 to 1.
    parameterChild(plugin, identifier).setProperty("value", value, &guarded(plugin).undoManager);
}

// Logs the host-facing notifications: display updates into the event log, parameter values by
// index.
class HostRecorder : public juce::AudioProcessorListener
{
public:
    // Keeps a reference to the shared log, so the recorder must not outlive the Events vector it
    // was given.
    explicit HostRecorder(Events& log_) : log(log_) {}

    void audioProcessorParameterChanged(juce::AudioProcessor*, int index, float value) override
    {
        // Only the last value for each index is kept. After a restore, the map's size is compared
        // with numParameters, so every index has to be reported at least once.
        parameterValues[index] = value;
    }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        // Entries with the state-changed text are the ones
        // ChangesOutsideTheParametersTellTheHostItsStateChanged counts. A plain display update
        // does not count.
        log.push_back(details.nonParameterStateChanged ? "host display, state changed"
                                                       : "host display");
    }

    // Keyed by parameter index and compared against the processor's normalised values, not its
    // plain ones.
    std::map<int, float> parameterValues;

private:
    Events& log;
};

// Members are built in declaration order. JUCE's GUI support is therefore up before the temporary
// home exists, and it is torn down after every processor a test creates.
class IPluginTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    zv::test::TemporaryHome home;
    Events events;
};

TEST_F(IPluginTest, FreshInstanceHoldsTheDefaultsWithAAndBEqual)
{
    // Passing the log lets the processor record its own hook calls. Construction alone applies the
    // default state once.
    TestProcessor plugin(&events);
    EXPECT_EQ(events, Events{"stateWasApplied"});

    const auto& state = guarded(plugin).valueTreeState.state;
    EXPECT_TRUE(state.hasType("Corvane"));
    EXPECT_EQ(state.getNumChildren(), numParameters);
    for (const ParameterDefinition& row : parameterDefinitions())
        EXPECT_EQ(static_cast<float>(parameterChild(plugin, row.identifier)["value"]),
                  row.defaultValue)
            << row.identifier;

    // The soft-bypass flag is part of the A/B copy, so A and B start equal.
    EXPECT_EQ(plugin.abState, 0);
    // isEquivalentTo compares contents while == compares identity. Together they show that the
    // other A/B side is a separate tree with the same properties and children.
    EXPECT_TRUE(plugin.getABOther().isEquivalentTo(state));
    EXPECT_FALSE(plugin.getABOther() == state);
    // A fresh instance stores the flag as the int 0. A restored blob or setSoftBypass stores a
    // bool, as the later tests check.
    EXPECT_TRUE(state["soft_bypass"].isInt());
    EXPECT_EQ(static_cast<int>(state["soft_bypass"]), 0);
    EXPECT_FALSE(plugin.isSoftBypassed());

    // The comparison is against no preset file, so a fresh instance counts as modified.
    EXPECT_TRUE(plugin.presetModified); // against no preset at all
    EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Default Setting");
    EXPECT_FALSE(guarded(plugin).undoManager.canUndo());
    // The preset folder is resolved under the temporary home, which keeps the test away from any
    // real user's presets.
    EXPECT_EQ(plugin.getPresetFolder(), "~/.local/share/Vandrell Audio/Corvane");
    EXPECT_EQ(juce::String(plugin.applicationName), "corvane1plugin");
    EXPECT_EQ(plugin.currentVersion, "1.8");
}

TEST_F(IPluginTest, StateRoundTripsThroughTheHostBlob)
{
    // The source touches parameters from several groups and also sets the root soft_bypass
    // property and a preset-state flag. The blob therefore carries all three kinds of state.
    TestProcessor source;
    source.setPlain(subGainA, -6.0f);
    source.setPlain(subXoverB, 80.0f);
    source.setPlain(satDrive, 30.0f);
    source.setPlain(subMuteC, 1.0f);
    source.setPlain(lfeMix16, 25.0f);
    source.setSoftBypass(true);
    source.setPresetStateProperty("link1", true);
    guarded(source).presetCurrent = "Default Setting";
    const auto blob = stateOf(source);

    TestProcessor target(&events);
    // The target starts with an undo step and abState 1, so the restore can be seen clearing the
    // history and resetting A/B.
    changeWithUndo(target, "sat_color", 40.0);
    ASSERT_TRUE(guarded(target).undoManager.canUndo());
    ASSERT_EQ(target.abState, 1);

    RecordingListener first("first", events);
    RecordingListener second("second", events);
    // Adding first twice, adding nullptr, then adding second checks the registration rules. The
    // expected log shows one "loaded first" and nothing for null.
    target.addPluginListener(&first);
    target.addPluginListener(&first);
    target.addPluginListener(nullptr);
    target.addPluginListener(&second);
    HostRecorder host(events);
    target.addListener(&host);
    // Clearing here leaves only the restore's events to compare.
    events.clear();

    restore(target, blob);

    // The last listener added is told first; the host hears of the new state after the
    // listeners, once from the install and once from the restore.
    EXPECT_EQ(events, (Events{"stateWasApplied", "loaded second", "loaded first", "host display",
                              "host display"}));
    // The host must have been told every parameter's value, one entry per index from 0 to
    // numParameters - 1.
    ASSERT_EQ(host.parameterValues.size(), static_cast<std::size_t>(numParameters));
    for (int key = 0; key < numParameters; ++key)
    {
        EXPECT_EQ(target.parameter(key).get(), source.parameter(key).get()) << key;
        // The host sees the normalised form of each plain value. Example: -6 dB on subGainA
        // reaches the host as whatever target.normalised(subGainA) returns.
        EXPECT_EQ(host.parameterValues[key], target.normalised(key)) << key;
    }
    // The 40 written through the undo manager is gone. The source never set sat_color, so the
    // blob's 0 replaces it.
    EXPECT_EQ(target.parameter(satColor).get(), 0.0f);

    EXPECT_TRUE(target.isSoftBypassed());
    // The restored flag keeps the bool type it had in the source.
    EXPECT_TRUE(guarded(target).valueTreeState.state["soft_bypass"].isBool());
    EXPECT_EQ(target.getPresetStateProperty("link1"), juce::var(true));
    EXPECT_FALSE(guarded(target).undoManager.canUndo());
    EXPECT_EQ(target.abState, 0);
    EXPECT_TRUE(target.getABOther().isEquivalentTo(guarded(target).valueTreeState.state));
    EXPECT_EQ(guarded(target).presetCurrent.get(), "Default Setting");

    // The blob replaces what the destination held.
    juce::MemoryBlock again("left over", 9);
    target.getStateInformation(again);
    EXPECT_EQ(again, blob);

    // With second removed, only first reports the flags change, and the host's state-changed
    // update follows the listener.
    target.removePluginListener(&second);
    events.clear();
    target.setSoftBypass(false);
    EXPECT_EQ(events, (Events{"flags first", "host display, state changed"}));
    // The host recorder is destroyed before the target, so it is removed first to keep the target
    // from holding a dangling listener.
    target.removeListener(&host);
}

TEST_F(IPluginTest, ARestoredTreeGainsSoftBypassBeforeTheABCopy)
{
    // The same restore runs twice: once with the soft_bypass property set to true, once with it
    // removed from the tree.
    for (const bool hasFlag : {true, false})
    {
        SCOPED_TRACE(hasFlag ? "with soft_bypass" : "without soft_bypass");
        TestProcessor source;
        source.setPlain(satDrive, 30.0f);
        // copyState gives a standalone tree, so editing it leaves the source untouched.
        auto tree = guarded(source).valueTreeState.copyState();
        if (hasFlag)
            tree.setProperty("soft_bypass", true, nullptr);
        else
            tree.removeProperty("soft_bypass", nullptr);

        TestProcessor target(&events);
        RecordingListener listener("listener", events);
        target.addPluginListener(&listener);
        events.clear();
        restore(target, bytesOf(tree));

        // When the flag is missing, the plugin adds it while installing the tree, and listeners
        // hear "flags" before "loaded".
        const Events expected =
            hasFlag ? Events{"stateWasApplied", "loaded listener"}
                    : Events{"stateWasApplied", "flags listener", "loaded listener"};
        EXPECT_EQ(events, expected);
        const auto& state = guarded(target).valueTreeState.state;
        // A missing flag is filled in as the int 0, the same form a fresh instance holds. A
        // present flag keeps its bool.
        EXPECT_EQ(state["soft_bypass"], hasFlag ? juce::var(true) : juce::var(0));
        EXPECT_EQ(state["soft_bypass"].isBool(), hasFlag);
        EXPECT_EQ(target.isSoftBypassed(), hasFlag);
        // The missing preset name is settled before the A/B copy as well.
        EXPECT_EQ(state["preset_current"], juce::var("Default Setting"));
        // The A/B copy is taken after soft_bypass and preset_current are settled, so the other
        // side already holds them.
        EXPECT_EQ(target.abState, 0);
        EXPECT_TRUE(target.getABOther().isEquivalentTo(state));
        EXPECT_EQ(target.parameter(satDrive).get(), 30.0f);
    }
}

// Nested trees written byte by byte: "a", no properties, one child, and so on.
juce::MemoryBlock deeplyNestedTrees(int depth)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    // The result follows ValueTree's binary form: a type name, a property count, a child count,
    // then each child in turn.
    output.writeString("Corvane");
    for (int level = 0; level < depth; ++level)
    {
        // Each level writes the current tree's 0 properties and 1 child, then the child's type
        // "a". Depth 2 gives "Corvane", 0, 1, "a", 0, 1, "a", 0, 0.
        output.writeCompressedInt(0);
        output.writeCompressedInt(1);
        output.writeString("a");
    }
    // The innermost tree has no properties and no children, which closes the chain.
    output.writeCompressedInt(0);
    output.writeCompressedInt(0);
    output.flush();
    return block;
}

// A root whose one property is an array holding an array ... `depth` deep, holding a void.
juce::MemoryBlock deeplyNestedArrays(int depth)
{
    std::vector<juce::MemoryBlock> headers;
    // A void var is written as the compressed int 0, which takes one byte.
    std::size_t innerBytes = 1; // the void at the bottom
    for (int level = 0; level < depth; ++level)
    {
        juce::MemoryBlock header;
        juce::MemoryOutputStream output(header, false);
        // The array's payload is its compressed element count of 1 (two bytes) plus the inner
        // element. The written size adds one more byte for the type marker.
        const auto payloadBytes = 2 + innerBytes; // element count, then the element
        output.writeCompressedInt(static_cast<int>(1 + payloadBytes));
        output.writeByte(7); // array
        output.writeCompressedInt(1);
        output.flush();
        // The header's own size is added, so the next level up counts this whole array as its
        // element. Example for depth 1: payload 3, size 4 written in 2 bytes, marker 1 byte, count
        // 2 bytes, giving a 5-byte header and innerBytes 6.
        innerBytes += header.getSize();
        headers.push_back(header);
    }

    juce::MemoryBlock block;
    juce::MemoryOutputStream output(block, false);
    output.writeString("Corvane");
    // One root property named "deep", whose value is the outermost array.
    output.writeCompressedInt(1);
    output.writeString("deep");
    // The headers were built innermost first, so they are written in reverse to put the outermost
    // array first.
    for (auto header = headers.rbegin(); header != headers.rend(); ++header)
        output << *header;
    output.writeCompressedInt(0); // the void
    // The root has no children after its one property.
    output.writeCompressedInt(0); // no children
    output.flush();
    return block;
}

TEST_F(IPluginTest, RefusedBlobsChangeNothing)
{
    TestProcessor source;
    source.setPlain(satDrive, 30.0f);
    const auto good = stateOf(source);
    auto goodTree = guarded(source).valueTreeState.copyState();

    juce::MemoryBlock randomBytes(4096);
    // A fixed seed gives the same 4096 bytes on every run.
    juce::Random random(7);
    for (std::size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = static_cast<char>(random.nextInt(256));

    juce::ValueTree otherType("Other");
    // The tree has the good contents under a root type other than "Corvane".
    otherType.copyPropertiesAndChildrenFrom(goodTree, nullptr);

    juce::MemoryBlock hugeChildCount;
    {
        juce::MemoryOutputStream output(hugeChildCount, false);
        output.writeString("Corvane");
        output.writeCompressedInt(0);
        // The header claims INT_MAX children with no data after it. The stream's scope ends before
        // the block is used, so the bytes have been flushed into it.
        output.writeCompressedInt(std::numeric_limits<int>::max());
    }

    juce::MemoryBlock truncated(good);
    // One byte short and one trailing zero byte: both differ from a well-formed blob only at the
    // end.
    truncated.setSize(good.getSize() - 1);
    juce::MemoryBlock trailing(good);
    trailing.append("\0", 1);

    auto oversized = goodTree.createCopy();
    // A 2 MiB zero-filled binary property makes the tree larger without making it malformed.
    oversized.setProperty("padding", juce::MemoryBlock(2 * 1024 * 1024, true), nullptr);

    auto notANumber = goodTree.createCopy();
    // A real NaN stored as a double, as opposed to the text forms that follow.
    notANumber.getChildWithProperty("id", "sat_drive")
        .setProperty("value", std::numeric_limits<double>::quiet_NaN(), nullptr);

    // Values JUCE's text reader would turn into NaN, or quietly into 0 or 1.
    const auto storedAs = [&goodTree](const char* identifier, const juce::var& value)
    {
        // Each call starts from an untouched copy, so only the named parameter's value differs
        // from the good tree.
        auto tree = goodTree.createCopy();
        tree.getChildWithProperty("id", identifier).setProperty("value", value, nullptr);
        return bytesOf(tree);
    };

    // The parameter state matches its children by "id" alone, whatever their type.
    auto anyChildWithAnId = goodTree.createCopy();
    // A child of another type whose "id" does not name any parameter.
    anyChildWithAnId.appendChild(
        juce::ValueTree("Other").setProperty("id", "x", nullptr).setProperty("value", "nan", nullptr),
        nullptr);

    // 100000 nested elements of the root type, offered through the legacy XML path.
    const auto deepXml = juce::String::repeatedString("<Corvane>", 100000) +
                         juce::String::repeatedString("</Corvane>", 100000);

    // xmlOffered is the single entry expected in the processor's offeredXml record after the
    // restore. Only the last case expects a root named "Corvane" there.
    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
        const char* xmlOffered;
    };
    const Case cases[] = {
        {"empty", {}, "(none)"},
        {"8 bytes", juce::MemoryBlock("Corvane", 8), "(none)"},
        {"random bytes", randomBytes, "(none)"},
        {"wrong root type", bytesOf(otherType), "(none)"},
        {"deeply nested trees", deeplyNestedTrees(50000), "(none)"},
        {"deeply nested arrays", deeplyNestedArrays(50000), "(none)"},
        {"child count beyond the data", hugeChildCount, "(none)"},
        {"one byte short", truncated, "(none)"},
        {"one byte too many", trailing, "(none)"},
        {"oversized", bytesOf(oversized), "(none)"},
        {"not a number", bytesOf(notANumber), "(none)"},
        {"text nan", storedAs("sat_drive", "nan"), "(none)"},
        {"text nan in the low-pass", storedAs("sat_lowpass", "nan"), "(none)"},
        {"text inf", storedAs("sat_drive", "inf"), "(none)"},
        {"text beyond a float", storedAs("sat_drive", "1e39"), "(none)"},
        {"junk text", storedAs("sat_drive", "loud"), "(none)"},
        {"hexadecimal text", storedAs("sat_drive", "0x10"), "(none)"},
        {"binary", storedAs("sub_gain_dB_A", juce::MemoryBlock("\x01\x02", 2)), "(none)"},
        {"array", storedAs("sub_gain_dB_A", juce::Array<juce::var>{1.0}), "(none)"},
        {"bool", storedAs("sub_gain_dB_A", true), "(none)"},
        {"double beyond a float", storedAs("sat_drive", 1e300), "(none)"},
        {"any child with an id", bytesOf(anyChildWithAnId), "(none)"},
        {"170 000 empty root properties", withEmptyRootProperties(good, 170000), "(none)"},
        {"deeply nested legacy XML", legacyXmlBlob(deepXml), "(none)"},
        {"legacy XML not taken", legacyXmlBlob(goodTree.toXmlString()), "Corvane"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProcessor plugin(&events);
        // Each case begins from a state with an undo step, soft bypass on and a flag set, so that
        // any partial apply would show.
        changeWithUndo(plugin, "sub_drive_A", 40.0);
        plugin.setSoftBypass(true);
        plugin.setPresetStateProperty("mute2", true);
        RecordingListener listener("listener", events);
        plugin.addPluginListener(&listener);
        HostRecorder host(events);
        plugin.addListener(&host);

        // The tree's contents and its identity are both captured, so both a rewrite in place and a
        // swap to another tree are caught.
        const auto stateBefore = guarded(plugin).valueTreeState.state.createCopy();
        const auto stateObject = guarded(plugin).valueTreeState.state;
        const auto abOtherBefore = plugin.getABOther();
        const int abStateBefore = plugin.abState;
        const bool modifiedBefore = plugin.presetModified;
        const auto undoBefore = guarded(plugin).undoManager.getUndoDescriptions();
        ASSERT_EQ(abStateBefore, 1);
        ASSERT_TRUE(guarded(plugin).undoManager.canUndo());
        // Clearing here leaves only the restore's events in the log.
        events.clear();

        restore(plugin, c.blob);

        // A refusal reaches the host only as a plain display update. No listener event and no
        // state-changed notice is sent.
        EXPECT_EQ(events, Events{"host display"});
        EXPECT_EQ(plugin.offeredXml, std::vector<juce::String>{c.xmlOffered});
        EXPECT_TRUE(guarded(plugin).valueTreeState.state == stateObject);
        EXPECT_TRUE(guarded(plugin).valueTreeState.state.isEquivalentTo(stateBefore));
        EXPECT_EQ(plugin.parameter(subDriveA).get(), 40.0f);
        // Every good-looking blob carried 30 for sat_drive. Seeing 0 shows that none of it was
        // applied.
        EXPECT_EQ(plugin.parameter(satDrive).get(), 0.0f);
        EXPECT_TRUE(plugin.getABOther() == abOtherBefore);
        EXPECT_EQ(plugin.abState, abStateBefore);
        EXPECT_EQ(plugin.presetModified, modifiedBefore);
        EXPECT_EQ(guarded(plugin).undoManager.getUndoDescriptions(), undoBefore);
        EXPECT_TRUE(guarded(plugin).undoManager.canUndo());
        // The flag set before the restore survives, whatever the blob held.
        EXPECT_TRUE(plugin.isSoftBypassed());
        EXPECT_EQ(guarded(plugin).presetCurrent.get(), "Default Setting");
        plugin.removeListener(&host);
    }
}

TEST_F(IPluginTest, ALegacyXmlStateTakenByTheProductResetsAB)
{
    TestProcessor plugin;
    changeWithUndo(plugin, "sat_drive", 30.0);
    ASSERT_EQ(plugin.abState, 1);
    // The hook reads the legacy "color" attribute into sat_color. Returning true tells the plugin
    // the XML was taken.
    plugin.xmlHook = [&plugin](const juce::XmlElement* xml)
    {
        guarded(plugin)
            .valueTreeState.state.getChildWithProperty("id", "sat_color")
            .setProperty("value", xml->getDoubleAttribute("color"), nullptr);
        return true;
    };

    restore(plugin, legacyXmlBlob("<Corvane color=\"55\"/>"));

    EXPECT_EQ(plugin.offeredXml, std::vector<juce::String>{"Corvane"});
    EXPECT_EQ(plugin.parameter(satColor).get(), 55.0f);
    // A legacy state the product takes resets A/B the way a binary restore does: abState is 0 and
    // the other side equals the state.
    EXPECT_EQ(plugin.abState, 0);
    EXPECT_TRUE(plugin.getABOther().isEquivalentTo(guarded(plugin).valueTreeState.state));
    // No preset file is named, so the state still counts as modified.
    EXPECT_TRUE(plugin.presetModified);
}

TEST_F(IPluginTest, ApplyStateReplacesOrCopiesIntoTheState)
{
    TestProcessor plugin;
    changeWithUndo(plugin, "sat_drive", 30.0);
    const auto original = guarded(plugin).valueTreeState.state;

    auto incoming = guarded(plugin).valueTreeState.copyState();
    incoming.getChildWithProperty("id", "sat_color").setProperty("value", 50.0, nullptr);
    incoming.setProperty("soft_bypass", true, nullptr);

    // Copying (an A/B swap) keeps the tree's identity and the undo history.
    plugin.applyState(incoming, false, false);
    EXPECT_TRUE(guarded(plugin).valueTreeState.state == original);
    EXPECT_FALSE(guarded(plugin).valueTreeState.state == incoming);
    EXPECT_TRUE(guarded(plugin).undoManager.canUndo());
    EXPECT_EQ(plugin.parameter(satColor).get(), 50.0f);
    EXPECT_TRUE(plugin.isSoftBypassed());
    EXPECT_EQ(plugin.abState, 1);

    // Replacing (a host restore, a preset) installs the tree itself and clears the history.
    auto replacement = incoming.createCopy();
    replacement.getChildWithProperty("id", "sat_color").setProperty("value", 20.0, nullptr);
    replacement.setProperty("soft_bypass", false, nullptr);
    // With true as the third argument, the replacement tree itself becomes the state and the undo
    // history is cleared.
    plugin.applyState(replacement, false, true);
    EXPECT_TRUE(guarded(plugin).valueTreeState.state == replacement);
    EXPECT_FALSE(guarded(plugin).undoManager.canUndo());
    EXPECT_EQ(plugin.parameter(satColor).get(), 20.0f);
    EXPECT_FALSE(plugin.isSoftBypassed());
}

TEST_F(IPluginTest, PresetStateFlagsAndSoftBypassTellTheListeners)
{
    TestProcessor plugin;
    RecordingListener listener("listener", events);
    plugin.addPluginListener(&listener);

    // A read changes nothing: no child appears, the preset stays unmodified.
    EXPECT_TRUE(plugin.getPresetStateProperty("mute0").isVoid());
    // Reading a flag does not create the preset_state child.
    EXPECT_FALSE(guarded(plugin).valueTreeState.state.getChildWithName("preset_state").isValid());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(plugin.abState, 0);

    // The first write of a flag tells the listener and moves abState to 1.
    plugin.setPresetStateProperty("mute0", true);
    EXPECT_EQ(events, Events{"flags listener"});
    EXPECT_EQ(plugin.abState, 1);
    EXPECT_EQ(plugin.getPresetStateProperty("mute0"), juce::var(true));

    events.clear();
    // Writing the same flag value again, or the soft-bypass value already held, sends no event.
    plugin.setPresetStateProperty("mute0", true);
    plugin.setSoftBypass(false);
    EXPECT_TRUE(events.empty());

    plugin.setSoftBypass(true);
    EXPECT_EQ(events, Events{"flags listener"});
    EXPECT_TRUE(plugin.isSoftBypassed());
    EXPECT_TRUE(guarded(plugin).valueTreeState.state["soft_bypass"].isBool());
    // Flag and soft-bypass writes bypass the undo manager.
    EXPECT_FALSE(guarded(plugin).undoManager.canUndo()); // flags are never undone

    // Whatever writes the property, the audio thread's copy follows.
    guarded(plugin).valueTreeState.state.setProperty("soft_bypass", false, nullptr);
    EXPECT_FALSE(plugin.isSoftBypassed());
    EXPECT_FALSE(guarded(plugin).softBypass.get());
}

// What changes the sound or the stored state outside the parameters tells the host that the
// state changed, so that it marks its project as modified; a host's own restore does not.
TEST_F(IPluginTest, ChangesOutsideTheParametersTellTheHostItsStateChanged)
{
    struct Case
    {
        const char* name;
        std::function<void(TestProcessor&)> change;
        int notices;
    };
    // All cases share this preset file. Each one saves it again before its change.
    const auto presetFile = home.getFolder().getChildFile("one.zvp").getFullPathName();
    const Case cases[] = {
        {"soft bypass on", [](TestProcessor& p) { p.setSoftBypass(true); }, 1},
        {"soft bypass left as it is", [](TestProcessor& p) { p.setSoftBypass(false); }, 0},
        {"a flag, then the same again",
         [](TestProcessor& p)
         {
             p.setPresetStateProperty("link1", true);
             p.setPresetStateProperty("link1", true);
         },
         1},
        // The other side is not stored.
        {"A/B copy", [](TestProcessor& p) { p.copyStateToOther(); }, 0},
        {"A/B swap", [](TestProcessor& p) { p.swapABState(); }, 1},
        {"A/B swap of equal sides",
         [](TestProcessor& p)
         {
             // After the copy both sides are equal, so the swap changes nothing and sends no
             // notice.
             p.copyStateToOther();
             p.swapABState();
         },
         0},
        {"a preset loaded", [&](TestProcessor& p) { p.loadPreset(presetFile); }, 1},
        {"a parameter", [](TestProcessor& p) { p.setPlain(satColor, 40.0f); }, 0},
        {"the host's restore", [](TestProcessor& p) { restore(p, stateOf(p)); }, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProcessor plugin;
        // The saved preset differs from the default sat_color, so loading it changes the sound.
        plugin.setPlain(satColor, 20.0f);
        ASSERT_TRUE(plugin.savePreset(presetFile, false));
        events.clear();
        HostRecorder host(events);
        plugin.addListener(&host);
        c.change(plugin);
        // The recorder is removed before it goes out of scope at the end of the iteration.
        plugin.removeListener(&host);
        EXPECT_EQ(std::count(events.begin(), events.end(), "host display, state changed"),
                  c.notices);
    }
}

// Each test gets a source with sat_drive 30 and link0 set, saved both as Presets/Bass/Deep.zvp and
// as outside.zvp, which sits beside the folder.
class PresetReattachment : public IPluginTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.getChildFile("Bass").createDirectory());
        source.setPlain(satDrive, 30.0f);
        source.setPresetStateProperty("link0", true);
        writePreset(folder.getChildFile("Bass/Deep.zvp"), source);
        writePreset(outside, source);
    }

    static void writePreset(const juce::File& file, IPlugin& plugin)
    {
        const auto bytes = stateOf(plugin);
        // A failed ASSERT here only leaves this helper. SetUp then goes on to its next step.
        ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    }

    // A host blob of the source's sound naming the given preset as current.
    juce::MemoryBlock blobNaming(const juce::String& presetName)
    {
        // This changes the source's own current preset name, so later blobs name it too.
        guarded(source).presetCurrent = presetName;
        return stateOf(source);
    }

    std::unique_ptr<TestProcessor> makeTarget()
    {
        auto target = std::make_unique<TestProcessor>();
        // Every target reads presets from the fixture's folder, not the default location.
        target->setPresetFolder(folder.getFullPathName());
        return target;
    }

    // Both files depend on home, which the base class builds before these members.
    const juce::File folder = home.getFolder().getChildFile("Presets");
    const juce::File outside = home.getFolder().getChildFile("outside.zvp");
    TestProcessor source;
};

TEST_F(PresetReattachment, AnExistingPresetIsTheReferenceAgain)
{
    auto target = makeTarget();
    restore(*target, blobNaming("Bass/Deep"));
    EXPECT_EQ(guarded(*target).presetCurrent.get(), "Bass/Deep");
    EXPECT_TRUE(target->getPresetReference().isValid());
    EXPECT_FALSE(target->presetModified); // only the root properties differ from the file

    // A link inside the folder to a preset inside it is fine.
    ASSERT_EQ(::symlink(folder.getChildFile("Bass/Deep.zvp").getFullPathName().toRawUTF8(),
                        folder.getChildFile("Alias.zvp").getFullPathName().toRawUTF8()),
              0);
    auto other = makeTarget();
    restore(*other, blobNaming("Alias"));
    EXPECT_EQ(guarded(*other).presetCurrent.get(), "Alias");
    EXPECT_FALSE(other->presetModified);

    // Any parameter or flag differing from the file counts as modified.
    source.setPlain(satColor, 12.0f);
    auto changed = makeTarget();
    restore(*changed, blobNaming("Bass/Deep"));
    EXPECT_EQ(guarded(*changed).presetCurrent.get(), "Bass/Deep");
    EXPECT_TRUE(changed->presetModified);
}

TEST_F(PresetReattachment, AMissingPresetFallsBackToTheDefault)
{
    auto target = makeTarget();
    restore(*target, blobNaming("Bass/Deep"));
    const auto reference = target->getPresetReference();
    ASSERT_TRUE(reference.isValid());

    // Naming a preset that does not exist falls back to "Default Setting" in both presetCurrent
    // and the tree property.
    restore(*target, blobNaming("Bass/Gone"));
    EXPECT_EQ(guarded(*target).presetCurrent.get(), "Default Setting");
    EXPECT_EQ(guarded(*target).valueTreeState.state["preset_current"],
              juce::var("Default Setting"));
    // The reference taken from the earlier, valid restore is left in place.
    EXPECT_TRUE(target->getPresetReference() == reference);
}

TEST_F(PresetReattachment, NamesThatLeaveTheFolderAreNeverRead)
{
    ASSERT_EQ(::symlink(outside.getFullPathName().toRawUTF8(),
                        folder.getChildFile("LinkOut.zvp").getFullPathName().toRawUTF8()),
              0);
    ASSERT_EQ(::symlink(home.getFolder().getFullPathName().toRawUTF8(),
                        folder.getChildFile("Linked").getFullPathName().toRawUTF8()),
              0);
    // A FIFO named like a preset. Opening it for reading would block with no writer, so reading it
    // would hang the test.
    ASSERT_EQ(::mkfifo(folder.getChildFile("Pipe.zvp").getFullPathName().toRawUTF8(), 0600), 0);

    // Each name reaches outside the folder through .., an absolute path, ~, or a link, or it is a
    // FIFO, or a non-plain spelling ("./", "//", empty). dropLastCharacters(4) removes ".zvp" to
    // give the absolute name without its extension.
    const juce::String names[] = {
        "../outside",
        "Bass/../../outside",
        outside.getFullPathName().dropLastCharacters(4),
        "~/outside",
        "LinkOut",
        "Linked/outside",
        "Pipe",
        "./Bass/Deep",
        "Bass//Deep",
        "",
    };
    for (const auto& name : names)
    {
        auto target = makeTarget();
        restore(*target, blobNaming(name));
        // Each rejected name falls back to the default and leaves no valid preset reference.
        EXPECT_EQ(guarded(*target).presetCurrent.get(), "Default Setting") << name;
        EXPECT_FALSE(target->getPresetReference().isValid()) << name;
    }
}
} // namespace
