// Setting drafts: any bytes check without throwing, against settings a draft can name, and the
// draft can be adopted exactly when nothing is wrong and it holds something; what it holds merges.

#include "FuzzTarget.h"
#include "claude/SettingCheck.h"

// One fixed context serves each run. The input becomes a draft whose verdict is compared with its
// own error, problems and count, and the draft is then applied to the same context to bound the
// size of the merged lists.
VARNOK_FUZZ_TARGET(setting_draft) {
    using namespace varnok;
    // Built on the first run and const afterwards, so no input can change what a later one is
    // checked against.
    static const SettingCheck::Context context = [] {
        SettingCheck::Context c;
        Macro m;
        m.name = "メール";
        c.macros = {m};
        c.palettes = {KeyPalette::make("挨拶", {PaletteItem::make(PaletteItem::Kind::text, "a", "b")})};
        c.rules = {RemapRule::make(true, 54, 0, RemapTrigger::alone)};
        LaunchEntry e = LaunchEntry::make("Mail", "/Applications/Mail.app", "com.apple.mail");
        e.key = KeyCombo{0, KeyCombo::hyper};
        c.entries = {e};
        // Both lookups answer for Mail alone and never ask the disk, so the result does not depend
        // on the apps installed here.
        c.appURL = [](const std::string& id) -> std::optional<std::filesystem::path> {
            if (id == "com.apple.mail") return std::filesystem::path("/Applications/Mail.app");
            return std::nullopt;
        };
        c.exists = [](const std::filesystem::path& p) { return p == "/Applications/Mail.app"; };
        c.home = "/home/u";
        return c;
    }();
    const SettingDraft d = SettingCheck::check(input, "fuzz.json", context);
    FUZZ_CHECK(d.canAdopt() == (!d.error && d.problems.empty() && d.count() > 0));
    // An error stands alone: nothing is held beside it, not even a warning.
    if (d.error) FUZZ_CHECK(d.count() == 0 && d.warnings.empty() && d.problems.empty());
    (void)d.summary();
    (void)d.areas();
    for (const RemapRule& r : d.rules) (void)d.sentence(r);
    const auto merged = d.applied(context.rules, context.palettes, context.entries);
    // An upper bound only: one rule in the context and two in the draft may give at most three.
    FUZZ_CHECK(merged.rules.size() <= context.rules.size() + d.rules.size());
    FUZZ_CHECK(merged.palettes.size() <= context.palettes.size() + d.palettes.size());
    FUZZ_CHECK(merged.entries.size() <= context.entries.size() + d.entries.size());
}
