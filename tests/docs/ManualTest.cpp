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
    bool inCode = false;
    for (const auto& line : juce::StringArray::fromLines(source))
    {
        if (line.startsWith("```"))
            inCode = !inCode;
        if (line.startsWith("# ") && !inCode)
            chapters.add(line.substring(2).trim());
        if (line.contains("](pictures/"))
            pictures.add(line.fromFirstOccurrenceOf("](", false, false)
                             .upToFirstOccurrenceOf(")", false, false));
    }
    ASSERT_GE(chapters.size(), 6);
    ASSERT_GE(pictures.size(), 5);

    // Every chapter, in order, at the top of a page of its own (a running header above it), and
    // nothing of the source's markup.
    const auto text = run({"pdftotext", builtManual.getFullPathName(), "-"});
    ASSERT_EQ(text.exitCode, 0) << text.output;
    auto pages = juce::StringArray::fromTokens(text.output, "\f", "");
    pages.removeEmptyStrings();
    ASSERT_GE(pages.size(), chapters.size() + 2) << "a title page, the contents, a page a chapter";
    int page = 0;
    for (int number = 1; number <= chapters.size(); ++number)
    {
        const auto heading = juce::String(number) + " " + chapters[number - 1];
        while (page < pages.size() &&
               !juce::StringArray::fromLines(pages[page].trim()).contains(heading))
            ++page;
        ASSERT_LT(page, pages.size()) << "chapter \"" << heading << "\" missing or out of order";
        const auto top = juce::StringArray::fromLines(pages[page].trim());
        EXPECT_LE(top.indexOf(heading), 2) << "chapter \"" << heading << "\" starts mid-page:\n"
                                           << pages[page];
    }
    for (const char* markup : {"<!--", "-->", "](", "```", "| ---"})
        EXPECT_FALSE(text.output.contains(markup)) << markup;

    // The window's own texts in quotes are never broken by a hyphen: each stands whole in the
    // text, line ends read as spaces.
    const auto spaced = [](const juce::String& t)
    { return juce::StringArray::fromTokens(t, " \n\r", "").joinIntoString(" "); };
    const auto flowing = spaced(text.output);
    juce::StringArray prose;
    for (const auto& line : juce::StringArray::fromLines(source))
        if (!line.startsWith("<"))
            prose.add(line);
    for (auto rest = spaced(prose.joinIntoString("\n")); rest.contains("\"");)
    {
        const auto quoted = rest.fromFirstOccurrenceOf("\"", false, false)
                                .upToFirstOccurrenceOf("\"", false, false);
        rest = rest.fromFirstOccurrenceOf("\"", false, false)
                   .fromFirstOccurrenceOf("\"", false, false);
        if (quoted.length() > 60 || quoted.containsAnyOf("`*[]()|$"))
            continue; // code and markup, not a text of the window
        EXPECT_TRUE(flowing.contains(quoted)) << "\"" << quoted << "\" is broken in the PDF";
    }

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
    // A drawing is vector art: its texts are in the PDF's text.
    juce::StringArray paintings;
    for (const auto& picture : pictures)
    {
        if (!picture.endsWithIgnoreCase(".svg"))
        {
            paintings.add(picture);
            continue;
        }
        const auto drawing =
            juce::XmlDocument::parse(juce::File(CORVANE_MANUAL_BUILD_DIR).getChildFile(picture));
        ASSERT_NE(drawing, nullptr) << picture;
        int texts = 0;
        for (auto* element : drawing->getChildWithTagNameIterator("text"))
        {
            ++texts;
            EXPECT_TRUE(text.output.contains(element->getAllSubText()))
                << picture << ": " << element->getAllSubText();
        }
        EXPECT_GT(texts, 0) << picture;
    }

    std::vector<std::pair<int, int>> sizes;
    for (const auto& picture : paintings)
        sizes.push_back(pngSize(juce::File(CORVANE_MANUAL_BUILD_DIR).getChildFile(picture)));
    // The whole window among them, at twice its design size of 765 x 597.
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::pair{1530, 1194}), sizes.end());

    for (std::size_t i = 0; i < sizes.size(); ++i)
    {
        const auto& picture = paintings[static_cast<int>(i)];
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
