/*
 * Gives each test a check context filled from the simulated platform and then overlaid with a few
 * known macros, palettes, rules and launcher entries. Most of these carry fixed ids, so a draft
 * written as text in a test can point at an existing setting by id as well as by name. A test
 * passes its draft to check, which runs it against the context as it stands at that moment.
 */
#pragma once
// A setting-draft check over the simulated desktop's applications, with a few current settings of
// the user's to match against.

#include "claude/SettingCheck.h"
#include "support/SimulatedDesktop.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::testing {

// Dereferences without testing, so the text must be a well-formed UUID.
inline Uuid fixedId(const char* text) { return *Uuid::parse(text); }

class ClaudeFixture : public SimulatedDesktop {
public:
    static constexpr const char* mailMacro = "00000000-0000-4000-8000-00000000000A";
    static constexpr const char* greetings = "00000000-0000-4000-8000-00000000000B";
    static constexpr const char* kanaRule = "00000000-0000-4000-8000-00000000000C";
    static constexpr const char* safari = "00000000-0000-4000-8000-00000000000D";
    static constexpr const char* off = "00000000-0000-4000-8000-00000000000E";
    // Belongs to none of the settings below, for drafts that point at something absent.
    static constexpr const char* unknown = "00000000-0000-4000-8000-0000000000FF";

    ClaudeFixture() : SimulatedDesktop("claude") {
        // The layout is a static setting pointing into this fixture's services, which is why the
        // destructor has to clear it.
        KeyName::setLayout(&services.keyboardLayout);
        // Has ".app" inside its name as well as at the end, which catches a suffix cut at the
        // wrong place.
        services.apps.install("com.example.appliance", "/Applications/My.appliance.app", "My.appliance");
        context = SettingCheck::Context::over(platform);
        // Existence is answered by the simulated applications, not the real disk. The lambda holds
        // this, so the context must not be used after the fixture is gone.
        context.exists = [this](const std::filesystem::path& p) { return services.apps.exists(p); };
        context.home = root;

        Macro mail;
        mail.id = fixedId(mailMacro);
        mail.name = "メールを書く";
        // Gets no fixed id, so tests have to refer to it by name.
        Macro report;
        report.name = "月次の報告";
        context.macros = {mail, report};

        KeyPalette hello = KeyPalette::make("挨拶", {PaletteItem::make(PaletteItem::Kind::text, "朝", "おはよう")});
        hello.id = fixedId(greetings);
        hello.kmGroupUID = "group";
        hello.detail = true;
        context.palettes = {hello};

        auto kana = RemapTarget::make(RemapTargetKind::key);
        kana.key = KeyCombo{104, 0};
        RemapRule rule = RemapRule::make(true, 54, 0, RemapTrigger::alone, kana);
        rule.id = fixedId(kanaRule);
        context.rules = {rule};

        LaunchEntry browser = LaunchEntry::make("Safari", "/Applications/Safari.app", "com.apple.Safari");
        browser.id = fixedId(safari);
        browser.key = KeyCombo{1, KeyCombo::hyper};
        browser.openPath = "/tmp/start.html";
        browser.reopenWindow = false;
        browser.excludedBundleIDs = {"com.apple.Terminal"};
        browser.kmMacroUID = "km";
        browser.afterSteps = {AfterStep::make(AfterStep::Kind::wait)};
        // The same application as the entry above but under another key and switched off, so the
        // bundle id alone does not tell the two apart.
        LaunchEntry disabled = LaunchEntry::make("止めたもの", "/Applications/Safari.app", "com.apple.Safari");
        disabled.id = fixedId(off);
        disabled.key = KeyCombo{2, KeyCombo::hyper};
        disabled.enabled = false;
        context.entries = {browser, disabled};
    }
    // Runs before the base class is destroyed, so the layout pointer is cleared while its target
    // still exists.
    ~ClaudeFixture() { KeyName::setLayout(nullptr); }

    SettingDraft check(std::string_view text) const { return SettingCheck::check(text, "d.json", context); }

    // Public and changeable, so a test can adjust the current settings before it calls check.
    SettingCheck::Context context;
};

} // namespace varnok::testing
