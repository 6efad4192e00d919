/*
 * Lays out a headline, read-only release notes and two buttons in one column. setUpdate decodes
 * the notes from Base64 and fills the texts, the website button hands url to openInBrowser, and
 * Hide only hides the panel. The constructor calls lookAndFeelChanged once, so the notes font and
 * button outlines are set before any change.
 */
#include "editor/shell/UpdateOverlay.h"

#include "editor/look/LookAndFeel_Global.h"
#include "editor/look/Palette.h"

namespace zv::xq
{

UpdateOverlay::UpdateOverlay(const juce::URL& url_) : juce::Component("UpdateOverlay"), url(url_)
{
    // The default opens the system browser; buttonClicked calls whatever is stored here, and does
    // nothing when it is emptied.
    openInBrowser = [](const juce::URL& address) { address.launchInDefaultBrowser(); };

    introLabel = std::make_unique<juce::Label>("IntroductoryLabel", juce::String());
    addAndMakeVisible(*introLabel);

    notesEditor = std::make_unique<juce::TextEditor>();
    addAndMakeVisible(*notesEditor);
    notesEditor->setReadOnly(true);
    notesEditor->setMultiLine(true, true);

    websiteButton = std::make_unique<juce::TextButton>("Update from the website");
    hideButton = std::make_unique<juce::TextButton>("Hide");
    for (auto* button : {websiteButton.get(), hideButton.get()})
    {
        addAndMakeVisible(*button);
        button->addListener(this);
        button->setColour(juce::TextButton::buttonColourId, palette::colour(10));
    }

    lookAndFeelChanged();
}

UpdateOverlay::~UpdateOverlay() = default;

void UpdateOverlay::lookAndFeelChanged()
{
    // The installed faces are asked for anew on each call, and applyFontToAllText restyles text
    // already shown as well as text set later.
    notesEditor->applyFontToAllText(makeNotesFont(juce::Font::findAllTypefaceNames()));
    for (auto* button : {hideButton.get(), websiteButton.get()})
        button->setColour(LookAndFeel_Global::outlineColourId, juce::Colours::white);
}

juce::Font UpdateOverlay::makeNotesFont(const juce::StringArray& installedFaces)
{
    if (installedFaces.contains(notesFaceName))
        return juce::Font(notesFaceName, notesFontHeight, juce::Font::plain);
    // No name: the look and feel's default typeface, the one the whole interface is set in.
    return juce::Font(notesFontHeight, juce::Font::plain);
}

void UpdateOverlay::paint(juce::Graphics& g)
{
    g.fillAll(findColour(LookAndFeel_Global::panelBackgroundColourId));
}

void UpdateOverlay::resized()
{
    // A 25-pixel margin on each side: at width 400 every child is 350 wide, with the label at
    // 30–50, notes at 60–260 and buttons at 270–294 and 304–328.
    const int width = getWidth() - 50;
    introLabel->setBounds(25, 30, width, 20);
    notesEditor->setBounds(25, introLabel->getBottom() + 10, width, 200);
    websiteButton->setBounds(25, notesEditor->getBottom() + 10, width, 24);
    hideButton->setBounds(25, websiteButton->getBottom() + 10, width, 24);
}

void UpdateOverlay::buttonClicked(juce::Button* button)
{
    if (button == websiteButton.get())
    {
        if (openInBrowser)
            openInBrowser(url);
    }
    else if (button == hideButton.get())
    {
        // Hiding keeps the texts, and setUpdate refills them without showing the panel again.
        setVisible(false);
    }
}

void UpdateOverlay::setUpdate(const juce::String& installed, const juce::String& available,
                              const juce::String& storedReleaseNotes)
{
    installedVersion = installed;
    availableVersion = available;
    releaseNotes = decodeReleaseNotes(storedReleaseNotes);
    introLabel->setText(makeHeadline(availableVersion, installedVersion),
                        juce::dontSendNotification);
    notesEditor->setText(releaseNotes, true);
}

juce::String UpdateOverlay::decodeReleaseNotes(const juce::String& storedReleaseNotes)
{
    // Base64 decodes to about three quarters of its text's length, so an initial size of the whole
    // length leaves room.
    juce::MemoryOutputStream bytes(static_cast<size_t>(storedReleaseNotes.length()));
    // A decoding error is not reported: the bytes decoded before it stay.
    juce::Base64::convertFromBase64(bytes, storedReleaseNotes);
    // The bytes are read as text, with a byte-order mark detected or UTF-8 assumed, before line
    // breaks are substituted.
    return juce::String::createStringFromData(bytes.getData(),
                                              static_cast<int>(bytes.getDataSize()))
        .replace("<br>", "\n");
}

juce::String UpdateOverlay::makeHeadline(const juce::String& available,
                                         const juce::String& installed)
{
    return "An update is available: version " + available + " (you have " + installed + ")";
}

} // namespace zv::xq
