#pragma once
// The suites of the self-test's areas, each a function over the runner that reaches the program's
// core through runner.core, and the one call that puts them into the runner's area table.

namespace varnok::SelfTest {

class Runner;

// Conflict copies, menu names and Markdown headings: the areas "conflict", "km" and "heading".
void conflictTests(Runner& runner);
void kmImportTests(Runner& runner);
void headingTests(Runner& runner);

// Rule rows, removing an application, rule sentences and the swap split: the area "group".
void groupTests(Runner& runner);
void swapTests(Runner& runner);

// Key palettes: the area "palette".
void paletteTests(Runner& runner);

// Settings, switches and the pause: the area "settings". Changes the core's switches in memory
// and puts them back before it returns.
void settingsTests(Runner& runner);

// Key text, macro drafts and the macro URL: the area "ai".
void macroAITests(Runner& runner);

// The macro file, groups, step moves and per-Mac lists: the area "macro".
void macroTests(Runner& runner);

// The Claude Code argument list, work folder, prompt, streamed events and reply: the area "claude".
void claudeTests(Runner& runner);

// Setting drafts, their Claude Code arguments, the drawn keyboards, typed dates and the URL
// scheme: the area "draft".
void settingDraftTests(Runner& runner);

// Every area whose suite is built joins the runner's table; needs runner.core.
void installSuites(Runner& runner);

} // namespace varnok::SelfTest
