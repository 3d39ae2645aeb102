/*
 * Builds the macro column and redraws it through two paths that both end in showHits(). refresh()
 * reads the models, makes or reuses rows, sets their faces and order, and drops rows whose macro,
 * group or draft is gone. refreshQuery() handles typing: it keeps faces and order and changes only
 * what is hidden, as long as placedFrom_, the copy of the list the rows were placed from, still
 * equals the model's list. Clicks write selections to the model or the shared trash flag and touch
 * no row themselves; the observers set up in the constructor then call refresh().
 */
#include "macro/views/MacroList.h"

#include "app/PaneServices.h"
#include "base/L10n.h"
#include "claude/DraftsModel.h"
#include "look/FocusRing.h"
#include "look/MIcon.h"
#include "look/PlainScroll.h"
#include "look/ThemeLabel.h"
#include "look/UIType.h"
#include "macro/MacroLibrary.h"
#include "macro/MacroModel.h"
#include "macro/MacroPaneRules.h"
#include "macro/views/PaneRows.h"
#include "remap/RulesModel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QVBoxLayout>


namespace varnok {

// The observers are registered and refresh() is called last, because refresh() uses clear_, view_,
// noHits_, both captions and trash_ without checking them.
MacroList::MacroList(const PaneServices& pane, const MacroPaneLinks& links, Requests requests, QWidget* parent)
    : QWidget(parent), model_(pane.macroModel()), drafts_(pane.draftsModel()), rules_(pane.rulesModel()), links_(links),
      requests_(std::move(requests)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The search row on its rounded ground.
    auto* searchBox = new QWidget(this);
    auto* searchOuter = new QHBoxLayout(searchBox);
    searchOuter->setContentsMargins(12, 12, 12, 4);
    auto* field = new QWidget(searchBox);
    field->setObjectName("macroSearch");
    // Makes the plain QWidget paint the background from its style sheet; the sheet selects by
    // object name, so the children do not pick it up.
    field->setAttribute(Qt::WA_StyledBackground);
    auto* line = new QHBoxLayout(field);
    line->setContentsMargins(10, 7, 10, 7);
    line->setSpacing(6);
    auto* glass = new MIcon("search", 16, false, 400, field);
    glass->setColor(Theme::sub.now());
    line->addWidget(glass);
    search_ = new QLineEdit(field);
    search_->setFrame(false);
    search_->setFont(UIType::body());
    search_->setPlaceholderText(QString::fromStdString(L("マクロを探す")));
    search_->setAccessibleName(QString::fromStdString(L("マクロを探す")));
    search_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The row's rounded ground shows through the field.
    search_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    QPalette pal = search_->palette();
    QColor prompt = Theme::ink.now();
    prompt.setAlphaF(0.3);
    pal.setColor(QPalette::PlaceholderText, prompt);
    pal.setColor(QPalette::Base, Qt::transparent);
    pal.setColor(QPalette::Text, Theme::ink.now());
    search_->setPalette(pal);
    // Typing and setQuery() with a new text both arrive here, so query_ follows the field and the
    // cheaper refreshQuery() is enough.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        query_ = text.toStdString();
        refreshQuery();
    });
    line->addWidget(search_, 1);
    clear_ = new PaneIconButton("close", 16, L("検索を消す"), L("検索を消す"), [this] { setQuery(""); }, field, {16, 16});
    line->addWidget(clear_);
    searchOuter->addWidget(field);
    outer->addWidget(searchBox);
    const auto paintSearch = [field] {
        field->setStyleSheet(QString("#macroSearch { background: %1; border-radius: %2px; }")
                                 .arg(Theme::surface.now().name(QColor::HexArgb))
                                 .arg(int(Theme::radius)));
    };
    paintSearch();
    // The ground colour is baked into the style sheet as text, so it has to be written again when
    // the theme changes.
    watches_.push_back(Theme::onChange(paintSearch));

    scroll_ = plainScrollArea(this, Qt::ScrollBarAlwaysOn);
    view_ = new MacroListView;
    view_->setAccessibleName(QString::fromStdString(L("マクロ")));
    draftCaption_ = view_->add(MacroListRow::Kind::caption);
    view_->setPad(draftCaption_, {4, 0, 4, 0});
    MacroListRow::Face caption;
    caption.titleColor = Theme::sub;
    caption.title = L("Claude Code からの下書き");
    view_->setFace(draftCaption_, caption);
    macrosCaption_ = view_->add(MacroListRow::Kind::caption);
    view_->setPad(macrosCaption_, {4, 10, 4, 0});
    caption.title = L("マクロ");
    view_->setFace(macrosCaption_, caption);

    noHits_ = plainLabel("", UIType::note(), Theme::sub, nullptr, true);
    noHits_->setContentsMargins(4, 6, 4, 6);
    noHits_->hide();
    noHitsRow_ = view_->addSlot(noHits_);

    trash_ = view_->add(MacroListRow::Kind::trash);
    view_->setGapBefore(trash_, 6);   // 10 above the trash with the column's 4
    // Leaves macroSelection alone: refresh() withholds the macro's highlight while the trash
    // shows, so the same macro lights again once the flag is off. Without a showTrash link the
    // click only drops the draft selection.
    trash_->onClick = [this] {
        model_.draftSelection.set(std::nullopt);
        if (links_.showTrash) links_.showTrash->set(true);
    };
    // The scroll area takes ownership of the view, which was made without a parent.
    scroll_->setWidget(view_);
    outer->addWidget(scroll_, 1);

    watches_.push_back(model_.macros.observe([this] { refresh(); }));
    watches_.push_back(drafts_.macroDrafts.observe([this] { refresh(); }));
    watches_.push_back(model_.macroSelection.observe([this] { refresh(); }));
    watches_.push_back(model_.draftSelection.observe([this] { refresh(); }));
    watches_.push_back(rules_.rules.observe([this] { refresh(); }));
    if (links_.showTrash) watches_.push_back(links_.showTrash->observe([this] { refresh(); }));
    // The trash changes without the macros when an unselected macro goes in or the trash is emptied.
    watches_.push_back(model_.macroTrash.observe([this] {
        showTrashRow();
        view_->relayout();
    }));
    refresh();
}

// The callbacks capture this and reach the rows and labels, so the subscriptions are let go before
// any of that is torn down.
MacroList::~MacroList() { watches_.clear(); }

void MacroList::setQuery(const std::string& query) {
    // A new text refreshes through the field's own change, once.
    if (search_->text().toStdString() != query) return search_->setText(QString::fromStdString(query));
    // Reached only when the field already holds this text: setText() would then emit no
    // textChanged, so the full refresh is made directly.
    query_ = query;
    refresh();
}

// Looks up with find(), not operator[], which would leave a null entry in rows_ that the clean-up
// in refresh() would later pass to the view. The two lookups below do the same for their maps.
MacroListRow* MacroList::row(const Uuid& macro) const {
    auto it = rows_.find(macro);
    return it == rows_.end() ? nullptr : it->second;
}

MacroListRow* MacroList::draftRow(const std::filesystem::path& file) const {
    auto it = draftRowsByFile_.find(file);
    return it == draftRowsByFile_.end() ? nullptr : it->second;
}

MacroListRow* MacroList::header(const std::string& group) const {
    auto it = headers_.find(group);
    return it == headers_.end() ? nullptr : it->second;
}

std::vector<MacroListRow*> MacroList::shownOrder() const { return view_->shown(); }

// Returns the group's header, making it on first use. The face is set just once because the group
// name is the map key: a renamed group gets a new header, and refresh() removes the old one. The
// empty key stands for macros without a group, whose header has no buttons and no menu.
MacroListRow* MacroList::headerFor(const std::string& group) {
    auto& h = headers_[group];
    if (h) return h;
    h = view_->add(MacroListRow::Kind::header);
    view_->setPad(h, {4, 8, 0, 0});
    MacroListRow::Face f;
    f.title = group.empty() ? L("まとまりなし") : group;
    f.titleColor = Theme::sub;
    view_->setFace(h, f);
    if (!group.empty()) {
        view_->setButtons(h, {{"edit", L("まとまりの名前を変更"), L("「%@」の名前を変更", group),
                               [this, group] { if (requests_.renameGroup) requests_.renameGroup(group); }},
                              {"swap_vert", L("まとまりを並べ替え"), L("まとまりを並べ替え"),
                               [this] { if (requests_.orderGroups) requests_.orderGroups(); }}});
        h->onMenu = [this, group](const QPoint& at) {
            if (auto menu = headerMenu(group)) menu->exec(at);
        };
    }
    return h;
}

// Handlers capture the id, not the macro, since the row outlives changes to the list. The face is
// left to refresh(), which sets it on every pass.
MacroListRow* MacroList::rowFor(const Uuid& id) {
    auto& r = rows_[id];
    if (!r) {
        r = view_->add(MacroListRow::Kind::macro);
        r->onClick = [this, id] { selectMacro(id); };
        r->onMenu = [this, id](const QPoint& at) {
            // exec() blocks until the menu closes, so the unique_ptr keeps the menu alive through
            // the chosen action and then frees it.
            if (auto menu = rowMenu(id)) menu->exec(at);
        };
    }
    return r;
}

// A macro row lights only with no draft selected and the trash hidden, so both are cleared along
// with setting the selection.
void MacroList::selectMacro(const Uuid& id) {
    model_.draftSelection.set(std::nullopt);
    if (links_.showTrash) links_.showTrash->set(false);
    model_.macroSelection.set(id);
}

// Gives null when the id is no longer in the list; the caller then opens nothing.
std::unique_ptr<QMenu> MacroList::rowMenu(const Uuid& id) {
    const Macro* macro = nullptr;
    for (const Macro& m : model_.macros.get())
        if (m.id == id) macro = &m;
    if (!macro) return nullptr;
    auto menu = std::make_unique<QMenu>();
    // The pointer leads into the model's list, which may change while the menu is open, so the
    // actions hold the id and copies of the name and macro instead.
    const std::string name = macro->name;
    menu->addAction(QString::fromStdString(L("名前を変更…")), [this, id, name] {
        if (requests_.rename) requests_.rename(id, name);
    });
    menu->addAction(QString::fromStdString(L("複製")), [this, id] { model_.duplicateMacro(id); });
    menu->addAction(QString::fromStdString(macro->offHere(links_.machine) ? L("この Mac でも動かす") : L("この Mac では動かさない")),
                    [this, id] { model_.toggleOffHere(id); });
    const Macro copy = *macro;
    menu->addAction(QString::fromStdString(L("ファイルに書き出す…")), [this, copy] {
        if (links_.exportMacro) links_.exportMacro(copy);
    });
    menu->addSeparator();
    QAction* trash = menu->addAction(QString::fromStdString(L("ゴミ箱に入れる")), [this, id] {
        if (links_.deleteMacro) links_.deleteMacro(id);
    });
    trash->setProperty("destructive", true);
    return menu;
}

std::unique_ptr<QMenu> MacroList::headerMenu(const std::string& group) {
    if (group.empty()) return nullptr;
    auto menu = std::make_unique<QMenu>();
    menu->addAction(QString::fromStdString(L("まとまりの名前を変更…")), [this, group] {
        if (requests_.renameGroup) requests_.renameGroup(group);
    });
    menu->addAction(QString::fromStdString(L("まとまりを並べ替え…")), [this] {
        if (requests_.orderGroups) requests_.orderGroups();
    });
    return menu;
}

// Appends the drafts block to order: its caption, one row per draft, then the macros caption.
// Hidden rows are appended too, so a query changes visibility without changing the order. lit is
// set only when a selected draft has a row and the trash is not showing.
void MacroList::refreshDrafts(std::vector<MacroListRow*>& order, MacroListRow*& lit) {
    const auto& drafts = drafts_.macroDrafts.get();
    const bool trash = links_.showTrash && links_.showTrash->get();
    const auto& selection = model_.draftSelection.get();
    // The block shows only without a query; drafts are not searched.
    const bool shown = !drafts.empty() && query_.empty();
    order.push_back(draftCaption_);
    view_->setHidden(draftCaption_, !shown);
    std::map<std::filesystem::path, MacroListRow*> kept;
    for (const MacroDraft& d : drafts) {
        // operator[] adds a null entry for a new file, and it is filled at once. The click handler
        // takes its own copy of the path, as the draft list can be replaced later.
        MacroListRow*& r = draftRowsByFile_[d.url];
        if (!r) {
            r = view_->add(MacroListRow::Kind::draft);
            const std::filesystem::path url = d.url;
            r->onClick = [this, url] {
                if (links_.showTrash) links_.showTrash->set(false);
                model_.draftSelection.set(url);
            };
        }
        const bool selected = !trash && selection && *selection == d.url;
        if (selected) lit = r;
        MacroListRow::Face f;
        // A draft with no macro goes by its file name less the last extension, so "a.b.json" reads
        // "a.b".
        f.title = d.macro ? d.macro->name : d.url.stem().string();
        f.bold = selected;
        f.titleColor = selected ? Theme::accent : Theme::ink;
        f.ground = selected ? MacroListRow::Ground::soft : MacroListRow::Ground::surface;
        if (d.error || !d.problems.empty()) {
            f.icon = "warning";
            f.iconFill = true;
            f.iconColor = Theme::warn;
            f.iconLabel = L("直すところがあります");
        }
        view_->setFace(r, f);
        view_->setHidden(r, !shown);
        order.push_back(r);
        kept[d.url] = r;
    }
    // Rows of vanished drafts leave the view before the map that still lists them is replaced.
    for (auto& [file, r] : draftRowsByFile_)
        if (!kept.count(file)) view_->remove(r);
    draftRowsByFile_ = std::move(kept);
    order.push_back(macrosCaption_);
    // Both captions hide together: with no drafts there is nothing to tell the macros apart from,
    // so the list needs no heading.
    view_->setHidden(macrosCaption_, !shown);
}

// Kept apart from refresh() so that a change of the trash alone updates one row. A missing
// trashCount counts as 0, and 0 leaves the number blank. The row stays visible whatever the query.
void MacroList::showTrashRow() {
    const bool trash = links_.showTrash && links_.showTrash->get();
    MacroListRow::Face t;
    t.title = L("ゴミ箱");
    t.leadIcon = "delete";
    t.leadColor = trash ? Theme::accent : Theme::sub;
    t.bold = trash;
    t.titleColor = trash ? Theme::accent : Theme::sub;
    t.ground = trash ? MacroListRow::Ground::soft : MacroListRow::Ground::none;
    if (const std::size_t n = links_.trashCount ? links_.trashCount() : 0; n > 0) t.count = std::to_string(n);
    view_->setFace(trash_, t);
    view_->setHidden(trash_, false);
}

// Rebuilds the column from the models. Order matters here: placed_ and placedFrom_ are replaced
// before showHits() reads them, and stale rows are removed only after placed_ has stopped pointing
// at them.
void MacroList::refresh() {
    const auto& macros = model_.macros.get();
    const bool trash = links_.showTrash && links_.showTrash->get();
    const bool draftShown = model_.draftSelection.get().has_value();
    const Macro* selected = MacroPaneRules::selected(macros, model_.macroSelection.get());

    clear_->setVisible(!query_.empty());
    std::vector<MacroListRow*> order;
    order.reserve(macros.size() + drafts_.macroDrafts.get().size() + 40);
    MacroListRow* lit = nullptr;
    refreshDrafts(order, lit);

    // Every macro keeps its place in the whole list; the query only hides.
    std::vector<Placed> placed;
    {
        // Groups come in the order they first appear, with ungrouped macros last. Groups B, none,
        // A, B at indices 0 to 3 give the sections B {0, 3}, A {2}, none {1}.
        std::unordered_map<std::string, std::size_t> at;
        Placed ungrouped;
        for (std::size_t i = 0; i < macros.size(); ++i) {
            const std::string& g = macros[i].group;
            if (g.empty()) {
                ungrouped.rows.emplace_back(i, nullptr);
                continue;
            }
            // placed.size() is the slot a new group is about to take, so the stored index matches
            // the section pushed on the next line; for a known group it is ignored.
            auto [it, fresh] = at.try_emplace(g, placed.size());
            if (fresh) placed.push_back(Placed{g, nullptr, {}});
            placed[it->second].rows.emplace_back(i, nullptr);
        }
        if (!ungrouped.rows.empty()) placed.push_back(std::move(ungrouped));
    }
    order.push_back(noHitsRow_);

    // The first rule of each macro, read once.
    std::unordered_map<Uuid, std::string> keys;
    // With several rules for one macro, the earliest in the list supplies the key text; later ones
    // are skipped.
    for (const RemapRule& r : rules_.rules.get())
        if (r.target.kind == RemapTargetKind::macro && r.target.macro && !keys.count(*r.target.macro))
            keys.emplace(*r.target.macro, r.fromText());

    std::unordered_map<Uuid, MacroListRow*> kept;
    std::map<std::string, MacroListRow*> keptHeaders;
    for (Placed& section : placed) {
        MacroListRow* h = headerFor(section.group);
        section.header = h;
        keptHeaders[section.group] = h;
        order.push_back(h);
        for (auto& [index, row] : section.rows) {
            const Macro* m = &macros[index];
            MacroListRow* r = rowFor(m->id);
            row = r;
            kept[m->id] = r;
            order.push_back(r);
            // At most one kind of row is highlighted: an open trash or a draft selection keeps the
            // macro row plain even though the macro stays selected.
            const bool on = selected && selected->id == m->id && !draftShown && !trash;
            if (on) lit = r;
            const bool off = m->offHere(links_.machine);
            MacroListRow::Face f;
            f.title = MacroLibrary::listName(m->name);
            f.bold = on;
            // Selection wins over being off on this Mac: such a row takes the accent colour but
            // still gets the block icon below.
            f.titleColor = on ? Theme::accent : off ? Theme::sub : Theme::ink;
            f.ground = on ? MacroListRow::Ground::soft : MacroListRow::Ground::none;
            if (off) {
                f.icon = "block";
                f.iconLabel = L("この Mac では動かさない");
            }
            if (auto k = keys.find(m->id); k != keys.end()) f.key = k->second;
            f.count = std::to_string(m->count());
            view_->setFace(r, f);
        }
    }
    placed_ = std::move(placed);
    placedFrom_ = macros;
    showHits();
    order.push_back(trash_);
    showTrashRow();
    // Set last, so the trash row is the current one whenever the trash shows.
    if (trash) lit = trash_;

    // kept now holds every id in the list, so whatever else is in rows_ belongs to a macro that is
    // gone. The headers follow the same pattern.
    for (auto& [id, r] : rows_)
        if (!kept.count(id)) view_->remove(r);
    rows_ = std::move(kept);
    for (auto& [g, h] : headers_)
        if (!keptHeaders.count(g)) view_->remove(h);
    headers_ = std::move(keptHeaders);

    // Rows move, none is made again.
    if (view_->setOrder(std::move(order))) ++reorders_;
    view_->setCurrent(lit);
    view_->relayout();
}

// Needs placed_ and placedFrom_ from the same refresh, since the stored indices look up hits by
// position in placedFrom_. The first pass counts the sections with a hit, because the second needs
// the total to decide on the ungrouped header.
void MacroList::showHits() {
    const std::vector<char>& hits = find_.hits(placedFrom_, query_);
    std::vector<char> any(placed_.size(), 0);
    std::size_t sections = 0;
    for (std::size_t s = 0; s < placed_.size(); ++s) {
        for (const auto& [index, row] : placed_[s].rows)
            if (hits[index]) {
                any[s] = 1;
                break;
            }
        sections += any[s];
    }
    // An empty list without a query shows no message; it is only for a search that found nothing.
    const bool nothing = sections == 0 && !query_.empty();
    // Each new query changes the sentence and perhaps its height, so the slot is measured again,
    // but only when the text differs.
    if (nothing && noHits_->text() != L("「%@」に当たるマクロはありません", query_)) {
        noHits_->setText(L("「%@」に当たるマクロはありません", query_));
        view_->remeasure(noHitsRow_);
    }
    view_->setHidden(noHitsRow_, !nothing);
    for (std::size_t s = 0; s < placed_.size(); ++s) {
        const Placed& p = placed_[s];
        // A named group's header shows whenever one of its macros hits. The ungrouped header also
        // needs a second section with hits: if only ungrouped macros match, sections is 1 and they
        // stand without a header.
        view_->setHidden(p.header, !(any[s] && (!p.group.empty() || sections >= 2)));
        for (const auto& [index, row] : p.rows) view_->setHidden(row, !hits[index]);
    }
}

void MacroList::refreshQuery() {
    // The rows stand for the list as it is unless it changed without a refresh.
    if (!(placedFrom_ == model_.macros.get())) return refresh();
    clear_->setVisible(!query_.empty());
    // The same condition as in refreshDrafts(), applied to the existing rows; the two have to stay
    // in step, or the drafts block would differ between typing and a full refresh.
    const bool drafts = !drafts_.macroDrafts.get().empty() && query_.empty();
    view_->setHidden(draftCaption_, !drafts);
    for (auto& [file, r] : draftRowsByFile_) view_->setHidden(r, !drafts);
    view_->setHidden(macrosCaption_, !drafts);
    showHits();
    view_->relayout();
}

} // namespace varnok
