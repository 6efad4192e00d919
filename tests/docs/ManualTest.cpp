// The user manual as built: its pages, its chapters and the window's pictures, read back from the
// PDF with poppler's tools; and its install, which must put it where the information menu's
// "Manual" opens it.
#include "core/CorvaneProcessor.h"
#include "editor/shell/PluginEditor.h"
#include "tests/support/TemporaryHome.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace
{

const juce::File builtManual =
    juce::File(CORVANE_MANUAL_BUILD_DIR).getChildFile("corvane-manual.pdf");

struct Run
{
    int exitCode = -1;
    juce::String output;
};

Run run(const juce::StringArray& command)
{
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    Run result;
    result.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(60000);
    result.exitCode = static_cast<int>(process.getExitCode());
    return result;
}

// Width and height of a PNG file, from its header.
std::pair<int, int> pngSize(const juce::File& file)
{
    juce::MemoryBlock header;
    juce::FileInputStream in(file);
    if (!in.openedOk() || in.readIntoMemoryBlock(header, 24) != 24)
        return {0, 0};
    const auto* bytes = static_cast<const juce::uint8*>(header.getData());
    return {static_cast<int>(juce::ByteOrder::bigEndianInt(bytes + 16)),
            static_cast<int>(juce::ByteOrder::bigEndianInt(bytes + 20))};
}

TEST(Manual, HasItsPagesChaptersAndTheWindowsPictures)
{
    ASSERT_TRUE(builtManual.existsAsFile()) << builtManual.getFullPathName();
    const auto source = juce::File(CORVANE_MANUAL_SOURCE).loadFileAsString();

    juce::StringArray chapters, pictures;
    for (const auto& line : juce::StringArray::fromLines(source))
    {
        if (line.startsWith("# "))
            chapters.add(line.substring(2).trim());
        if (line.contains("](pictures/"))
            pictures.add(line.fromFirstOccurrenceOf("](", false, false)
                             .upToFirstOccurrenceOf(")", false, false));
    }
    ASSERT_GE(chapters.size(), 6);
    ASSERT_GE(pictures.size(), 5);

    // A title page, the contents, then at least a page a chapter.
    const auto info = run({"pdfinfo", builtManual.getFullPathName()});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    const int pages =
        info.output.fromFirstOccurrenceOf("Pages:", false, false).trim().getIntValue();
    EXPECT_GE(pages, chapters.size() + 2) << info.output;

    // Every chapter, in order, and nothing of the source's markup.
    const auto text = run({"pdftotext", builtManual.getFullPathName(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    int at = 0;
    for (const auto& chapter : chapters)
    {
        const int found = text.output.indexOf(at, chapter);
        EXPECT_GE(found, 0) << "chapter \"" << chapter << "\" missing or out of order";
        at = std::max(at, found);
    }
    for (const char* markup : {"<!--", "-->", "](", "```", "| ---"})
        EXPECT_FALSE(text.output.contains(markup)) << markup;

    // Each picture the source shows is in the PDF at its own size: none left out or replaced.
    const auto images = run({"pdfimages", "-list", builtManual.getFullPathName()});
    ASSERT_EQ(images.exitCode, 0) << images.output;
    std::vector<std::pair<int, int>> inPdf;
    for (const auto& row : juce::StringArray::fromLines(images.output))
    {
        auto fields = juce::StringArray::fromTokens(row, " ", "");
        fields.removeEmptyStrings();
        if (fields.size() > 4 && fields[2] == "image")
            inPdf.emplace_back(fields[3].getIntValue(), fields[4].getIntValue());
    }
    std::vector<std::pair<int, int>> sizes;
    for (const auto& picture : pictures)
        sizes.push_back(pngSize(juce::File(CORVANE_MANUAL_BUILD_DIR).getChildFile(picture)));
    // The whole window among them, at twice its design size of 765 x 597.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{1530, 1194}), sizes.end());

    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        const auto& picture = pictures[static_cast<int>(i)];
        const auto size = sizes[i];
        ASSERT_GT(size.first, 0) << picture;
        const auto match = std::find(inPdf.begin(), inPdf.end(), size);
        ASSERT_NE(match, inPdf.end())
            << picture << " (" << size.first << " x " << size.second << ") is not in the PDF:\n"
            << images.output;
        inPdf.erase(match);
    }
}

TEST(Manual, InstallPutsItWhereTheInformationMenuOpensIt)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    const zv::test::TemporaryHome home;
    const auto destination = home.getFolder().getChildFile("destination");

    const auto install = run({"env", "DESTDIR=" + destination.getFullPathName(), CORVANE_CMAKE,
                              "--install", CORVANE_BUILD_DIR, "--component", "manual"});
    ASSERT_EQ(install.exitCode, 0) << install.output;

    // The editor as a host opens it; a recent update check keeps it off the network.
    zv::xq::corvane::v1::CorvaneProcessor processor;
    auto& settings = processor.getPropertiesFile("settings", zv::xq::SettingsClient::allUsers);
    settings.setValue("lastupdatecheck",
                      juce::Time::getCurrentTime().formatted("%Y-%m-%d %H:%M:%S"));
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditor());
    auto* shell = dynamic_cast<zv::xq::PluginEditor*>(editor.get());
    ASSERT_NE(shell, nullptr);
    auto& menu = shell->mainComponent->menuBar.infoMenu;

    juce::StringArray opened;
    menu.openDocument = [&opened](const juce::String& document) { opened.add(document); };
    menu.buildMenu();
    const auto manual = std::find_if(menu.items.begin(), menu.items.end(),
                                     [](const auto& item) { return item.text == "Manual"; });
    ASSERT_NE(manual, menu.items.end());
    zv::xq::InfoMenu::menuItemChosen(manual->itemId, &menu);
    ASSERT_EQ(opened.size(), 1);

    const auto address = juce::URL(opened[0]).getLocalFile();
    EXPECT_EQ(address.getFileName(), "corvane-manual.pdf");
    const juce::File installed(destination.getFullPathName() + address.getFullPathName());
    ASSERT_TRUE(installed.existsAsFile())
        << "the menu opens " << address.getFullPathName() << "; installed:\n"
        << install.output;
    EXPECT_TRUE(installed.hasIdenticalContentTo(builtManual));
}

} // namespace
