// The update notice: a panel over the editor below the header row with the new version, its
// release notes and a way to the download page.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace zv::xq
{

class UpdateOverlay : public juce::Component, public juce::Button::Listener
{
public:
    static constexpr const char* notesFaceName = "Alternate";
    static constexpr float notesFontHeight = 16.25f;

    // url: the page where users download a newer version.
    explicit UpdateOverlay(const juce::URL& url);
    ~UpdateOverlay() override;

    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

    // Fills the three texts, the headline and the notes; the notes arrive as stored, in Base64.
    void setUpdate(const juce::String& installed, const juce::String& available,
                   const juce::String& storedReleaseNotes);

    // Whatever decodes before the first invalid character; "<br>" becomes a line break.
    static juce::String decodeReleaseNotes(const juce::String& storedReleaseNotes);
    static juce::String makeHeadline(const juce::String& available, const juce::String& installed);
    // The notes face, or the interface face where that face is not installed, so the notes
    // never fall to whatever the system substitutes.
    static juce::Font makeNotesFont(const juce::StringArray& installedFaces);

    // How the download page is opened; tests replace it.
    std::function<void(const juce::URL& address)> openInBrowser;

    const juce::URL url;
    juce::String installedVersion;
    juce::String availableVersion;
    juce::String releaseNotes;
    std::unique_ptr<juce::Label> introLabel;
    std::unique_ptr<juce::TextEditor> notesEditor;
    std::unique_ptr<juce::TextButton> websiteButton;
    std::unique_ptr<juce::TextButton> hideButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateOverlay)
};

} // namespace zv::xq
