/*
 * Reads the shipped game data and returns one line of text for each inconsistency it finds, so an
 * empty result means that these checks found none. A single Checker goes through the files in a
 * fixed order: the early steps collect the known names of plants, products, bugs, cursors, items
 * and marks, and the later ones test references against those sets. The order therefore matters,
 * because a set that is still empty would make valid references look unknown. Much of the data is
 * read through the game's own classes and property sets, the rest straight from the XML. At the
 * end the quests of the four locations are played through in a simplified world, to show that the
 * tasks can be finished and the game won.
 */
#include "game/game_data/game_data_check.h"

#include <algorithm>
#include <boost/shared_ptr.hpp>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "game/farm/product.h"
#include "q/split_list.h"
#include "game/farm/vegetation.h"
#include "game/farm/way_map.h"
#include "game/farm/weapon.h"
#include "game/farm/well_item.h"
#include "game/progress/character_skills.h"
#include "game/progress/exp_levels.h"
#include "game/screens/xml_data.h"
#include "q/int_list.h"
#include "src/quern/loom/properties/properties.h"
#include "src/quern/loom/properties/property.h"
#include "src/quern/loom/properties/property_manager.h"
#include "src/quern/loom/properties/value_text.h"
#include "src/quern/loom/property_managers.h"
#include "src/quern/loom/quests/quest.h"

namespace game_data {
namespace {

namespace fh = quern::fern_hollow;
namespace qq = quern::loom::quests;
using Names = std::set<std::string>;

// The location names drive the per-town loops, and they are also the names that "enable_farm" and
// "enable_town" may use. The simulated game in check_chain_ starts with the town of the first one
// open.
const char* const kLocations[] = {"location_1", "location_2", "location_3", "location_4"};
const char kTexts[] = "xml/en/en.xml";
// What the farm shop can list (its item set).
const Names kShopItems = {"well", "water_storage", "product_storage", "ridges"};
// The cursor names of the cursor kinds 1 to 9.
const char* const kCursorKinds[] = {"normal", "gather_product", "select", "select_helper", "pour", "attack",
                                    "buy",    "sell",           "talk"};
// check_products_ uses these names in two directions: a product with a bonus outside the set is
// reported, and so is a bonus that no product gives. The second test has its own copy of the three
// names, so both lists have to change together.
const Names kBonuses = {"add_water", "new_product_all", "pour_all"};
// Accepted where an action stands, not where a condition stands. The ones that lead to a sub-quest
// also have their target looked up in check_reference_.
const Names kEngineActions = {"enable_sub_quest",    "disable_sub_quest", "next_sub_quest",
                              "open_next_sub_quest", "set_detail",        "set_quest_status"};
// An action missing from here and from kEngineActions is reported as unknown, and check_reference_
// then returns before it looks at the action's attributes. A new game action has to be added here
// before its arguments can be checked.
const Names kGameActions = {"enable_bug_item",
                            "reset_bug_item",
                            "add_items",
                            "remove_items",
                            "set_money",
                            "set_pests_key",
                            "enable_farm",
                            "enable_town",
                            "disable_farm",
                            "disable_town",
                            "store_state",
                            "restore_state",
                            "set_mark",
                            "reset_mark",
                            "enable_helper",
                            "disable_helper",
                            "clear_bouquets",
                            "remove_all_vegetations",
                            "remove_vegetation",
                            "add_vegetation",
                            "enable_buy_vegetation",
                            "disable_buy_vegetation",
                            "remove_well",
                            "add_well",
                            "enable_buy_well",
                            "enable_buy_water",
                            "enable_manual_work",
                            "set_max_barrels",
                            "set_barrels",
                            "set_max_boxes",
                            "set_boxes",
                            "set_ridges"};
// Being listed here makes a condition valid in the quest files. It does not mean that the
// simulated game can meet it: ChainPlayer::check_condition answers for marks and held items and
// says no to the rest.
const Names kConditions = {"quest_status", "have_items", "lack_items", "day_delay", "have_mark", "have_empty_ridge"};
// Marks the game or its screens set themselves.
const Names kGameMarks = {"first_vegetation", "all_quests_done", "highscored"};

// The result is a set, so order and repetitions are lost. That suits membership tests; where the
// number of entries counts, split_ordered is the one to use.
Names split(const std::string& text) {
  std::vector<std::string> pieces;
  fh::split_list(pieces, text);
  return Names(pieces.begin(), pieces.end());
}

// Keeps repetitions and order. A bouquet that names one flower twice and another once has three
// entries here but would have two in split, and would then fail the test for three flowers.
std::vector<std::string> split_ordered(const std::string& text) {
  std::vector<std::string> pieces;
  fh::split_list(pieces, text);
  return pieces;
}

// Whether some answer of the question is offered whatever the player holds: every count of each
// item that an answer's "have_items" or "lack_items" names is tried at 0 and at each threshold
// and the one below it; any other condition counts as failing.
bool always_answerable(const qq::QuestDialogQuestion& question) {
  // The truth of a counted condition changes only at its threshold, so these few counts stand for
  // all others. A count of 5 gives 0, 4 and 5: "have_items" 5 fails at 0 and 4 and holds at 5,
  // while "lack_items" 5 does the opposite, so the two together cover every case. With
  // "have_items" 5 alone the try at 0 finds no answer.
  std::map<std::string, std::set<int>> tried;
  for (int a = 0; a < question.answer_count(); ++a)
    for (const qq::Action& condition : question.answer(a)->active_if()) {
      std::string name;
      int count = 0;
      if ((condition.name == "have_items" || condition.name == "lack_items") &&
          condition.string_attribute("name", name) && condition.int_attribute("count", count))
        tried[name].insert({0, std::max(0, count - 1), count});
    }
  std::map<std::string, int> held;
  // Each level of the recursion fixes the count of one item and passes on to the next; past the
  // last item every count is set and the answers are tested. The work is the product of the set
  // sizes, so two items with one threshold each take at most 3 x 3 = 9 combinations.
  std::function<bool(std::map<std::string, std::set<int>>::const_iterator)> all = [&](auto item) {
    if (item == tried.end()) {
      for (int a = 0; a < question.answer_count(); ++a) {
        // Stays true for an answer without conditions, which therefore covers every combination by
        // itself.
        bool holds = true;
        for (const qq::Action& condition : question.answer(a)->active_if()) {
          std::string name;
          int count = 0;
          // A condition that lacks its name or count fails in both forms. Without this, a
          // "lack_items" with no count could not be told from one that is met.
          const bool counted = condition.string_attribute("name", name) && condition.int_attribute("count", count);
          if (condition.name == "have_items") holds &= counted && held[name] >= count;
          else if (condition.name == "lack_items") holds &= counted && held[name] < count;
          else holds = false;
        }
        if (holds) return true;
      }
      return false;
    }
    // All counts of this item have to work, so the first combination that leaves the player
    // without an answer settles the result. The entry in held is overwritten on each turn and
    // needs no reset.
    for (int count : item->second) {
      held[item->first] = count;
      if (!all(std::next(item))) return false;
    }
    return true;
  };
  // With no counted conditions the map is empty and the answers are tested once with nothing held.
  // A question without answers gives false here; check_dialog_ reports that case with a line of
  // its own.
  return all(tried.cbegin());
}

// Made for a single run. The problems and most of the name sets grow and are not cleared, so
// calling run() twice on one object would return the first run's lines again.
class Checker {
 public:
  std::vector<std::string> run();

 private:
  // One line of the result, written with << and kept when the statement ends.
  class Fault {
   public:
    explicit Fault(std::vector<std::string>& out) : out_(out) {}
    // The line is stored when the temporary dies at the end of the full statement, so a `continue`
    // or `return` right after it loses nothing. A Fault kept in a named variable would hold its
    // line back until the end of the scope.
    ~Fault() { out_.push_back(text_.str()); }
    template <class T>
    Fault& operator<<(const T& value) {
      text_ << value;
      return *this;
    }

   private:
    std::vector<std::string>& out_;
    std::ostringstream text_;
  };
  // The Fault is built directly in the caller's expression, as C++17 guarantees for a returned
  // temporary. No second object exists whose destructor could add the line twice, and the string
  // stream inside needs no copy.
  Fault fault() { return Fault(problems_); }
  void report(const std::string& text) { problems_.push_back(text); }

  // A value as the property file's loader stored it; empty when the set or the value is absent.
  const quern::properties::Properties* set(const char* id, const std::string& path) const;
  std::string value(const char* id, const std::string& path, const char* key) const;
  bool has(const char* id, const std::string& path, const char* key) const;
  // atoi turns an absent, empty or non-numeric value into 0. The callers rely on this: a test such
  // as `<= 0` catches a missing value together with a wrong one.
  int int_value(const char* id, const std::string& path, const char* key) const {
    return std::atoi(value(id, path, key).c_str());
  }

  bool load(pugi::xml_document& document, const std::string& path);
  void check_files_();
  void check_plants_();
  void check_products_();
  void check_bugs_();
  void check_items_();
  void check_skills_();
  void check_values_();
  void check_location_(const std::string& location);
  void check_quests_(const std::string& location);
  void check_dialog_(const std::string& where, const qq::QuestDialog* dialog);
  void check_progress_texts_(const std::string& where, const qq::QuestDialogQuestion& question);
  void check_reference_(const std::string& where, const std::string& location, const qq::Quest& quest,
                        const qq::Action& action, bool condition);
  void check_chain_();
  int box_room_(const std::string& location, int boxes, int max_boxes, bool shop_open) const;
  void check_box_room_(const std::string& where, const qq::QuestDialogQuestion& question, int room);
  // The kinds and every kind they grow into.
  Names with_upgrades_(Names kinds) const {
    // Repeats until a pass adds nothing. If A grows into B and B into C, {A} becomes {A, B}, then
    // {A, B, C}, and a third pass ends the loop. A circle of upgrades ends too, because inserting
    // a kind already present does not count as growth. Each pass walks a copy, so kinds added on
    // the way wait for the next one.
    for (bool grew = true; grew;) {
      grew = false;
      for (const std::string& kind : Names(kinds)) {
        auto next = upgrades_.find(kind);
        if (next != upgrades_.end() && kinds.insert(next->second).second) grew = true;
      }
    }
    return kinds;
  }

  std::vector<std::string> problems_;
  // Each set is filled by one or more steps of run() and read by later ones. Moving a step means
  // checking which sets it reads, since an unfilled set yields a false report for every name
  // looked up in it.
  Names kinds_, products_, flowers_, bugs_, items_, quest_items_, cursors_, talkers_, marks_set_;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> waves_by_key_;  // location -> key -> bugs
  // May hold a product more than once: nodes without a list of their own each add the plant's
  // default list. The readers test for presence, so repetitions do not matter.
  std::map<std::string, std::vector<std::string>> kind_products_;
  // Maps a kind to the next one, a single step. Longer chains are followed by repeated lookup, as
  // in with_upgrades_ and the circle test.
  std::map<std::string, std::string> upgrades_;
  // The plants a farm's shop offers at the start. The simulated game copies them and adds what the
  // quests unlock.
  std::map<std::string, Names> shop_vegetation_;
  // The simulated game keeps raw pointers to the sub-quests in these maps, so the maps have to
  // stay loaded and unchanged in content until check_chain_ is done.
  std::map<std::string, qq::QuestMap> quests_;
  std::map<std::string, std::vector<int>> box_sizes_;  // location -> capacities in buying order
};

// Null covers both an id without a manager and a path without a set, so callers need a single
// test.
const quern::properties::Properties* Checker::set(const char* id, const std::string& path) const {
  quern::properties::PropertyManager* manager = quern::loom::property_manager(id);
  return manager ? manager->find_properties(path) : nullptr;
}

// Unlike value(), this tells a key that is present but empty from one that is absent.
bool Checker::has(const char* id, const std::string& path, const char* key) const {
  const quern::properties::Properties* found = set(id, path);
  return found && found->property_map().count(key);
}

std::string Checker::value(const char* id, const std::string& path, const char* key) const {
  const quern::properties::Properties* found = set(id, path);
  if (!found) return std::string();
  auto it = found->property_map().find(key);
  return it == found->property_map().end() ? std::string() : it->second->value();
}

// A failed load is reported here, with the parser's own description. Callers that need the content
// just stop or skip when they get false, and must not add a second line for the same file.
bool Checker::load(pugi::xml_document& document, const std::string& path) {
  const pugi::xml_parse_result result = document.load_file(path.c_str());
  if (!result) fault() << path << ": does not load: " << result.description();
  return bool(result);
}

// Every file the game reads loads; the items and skills files keep their two document elements.
void Checker::check_files_() {
  // The documents are thrown away at once; this loop asks only whether the files parse. The later
  // steps report on content.
  for (const char* file : {"xml/vegetation.xml", "xml/product.xml", "xml/bugs.xml", "xml/properties.xml",
                           "xml/properties_en.xml", kTexts, "xml/language_id.xml"}) {
    pugi::xml_document document;
    load(document, file);
  }
  // The names are compared as an ordered list, so a swapped, extra or missing top-level element is
  // a fault. Two top-level elements are more than well-formed XML allows, but pugixml reads them;
  // an XML tool that insists on one root would not keep this form.
  const std::pair<const char*, std::vector<std::string>> two[] = {
      {"xml/locations/items.xml", {"items", "weapons"}}, {"xml/locations/skills.xml", {"exp_levels", "character"}}};
  for (const auto& file : two) {
    pugi::xml_document document;
    if (!load(document, file.first)) continue;
    std::vector<std::string> names;
    for (pugi::xml_node child : document.children())
      if (child.type() == pugi::node_element) names.push_back(child.name());
    if (names != file.second)
      fault() << file.first << ": its document elements are not " << file.second[0] << " and " << file.second[1];
  }
  // A missing element or attribute needs no test of its own: pugixml returns null nodes along the
  // way and an empty string at the end, which differs from "en" and is reported.
  pugi::xml_document language;
  if (load(language, "xml/language_id.xml") &&
      std::string(language.first_element_by_path("root/language").attribute("lang").value()) != "en")
    report("xml/language_id.xml: the language is not \"en\"");
  pugi::xml_document scores;
  if (load(scores, "xml/en/default_scores_en.xml")) {
    int entries = 0;
    // A missing days or money attribute reads as 0 and is caught by the same test as a bad number.
    // A faulty entry still counts towards the ten, so one bad entry gives one line and not two.
    // The message adds 1 because the counter moves on after the test.
    for (pugi::xml_node entry : scores.first_element_by_path("root/scores/adventure").children()) {
      if (entry.type() != pugi::node_element) continue;
      if (!entry.attribute("name") || entry.attribute("days").as_int() <= 0 || entry.attribute("money").as_int() <= 0)
        fault() << "default scores: entry " << entries + 1 << " lacks a name, days or money";
      ++entries;
    }
    if (entries != 10) fault() << "default scores: " << entries << " entries, not 10";
  }
}

// Besides testing the plants this fills kinds_, kind_products_ and upgrades_, which the product,
// item, location and quest checks read.
void Checker::check_plants_() {
  kinds_ = split(value("vegetation", "root/vegetations", "vegetations"));
  if (kinds_.size() < 8 || kinds_.size() > 10) fault() << "plants: " << kinds_.size() << " kinds listed, not 8 to 10";
  for (const std::string& kind : kinds_) {
    // An undefined kind stays in kinds_, so the other places that name it do not report it again.
    // Its details are skipped because there is no set to read them from.
    if (!set("vegetation", "root/vegetations/" + kind)) {
      fault() << "plants: the listed kind " << kind << " is not defined";
      continue;
    }
    fh::Vegetation plant;
    plant.set_type(kind);
    if (plant.price() <= 0 || plant.sell_price() <= 0) fault() << "plants: " << kind << " has no prices";
    const auto& nodes = plant.products().nodes();
    if (nodes.size() < 2 || nodes.size() > 5) fault() << "plants: " << kind << " has " << nodes.size() << " nodes";
    std::vector<std::string>& grown = kind_products_[kind];
    // A node with no products of its own grows the plant's default list. A node is at fault only
    // when that list is empty as well.
    for (size_t i = 0; i < nodes.size(); ++i) {
      const auto& list =
          nodes[i]->available_products.empty() ? plant.products().default_products() : nodes[i]->available_products;
      if (list.empty()) fault() << "plants: node " << i + 1 << " of " << kind << " grows nothing";
      for (const auto& entry : list) {
        grown.push_back(entry->product);
        if (!set("product", "root/products/" + entry->product))
          fault() << "plants: " << kind << " grows the unknown product \"" << entry->product << "\"";
      }
    }
    // The target is recorded even when it is unknown. Such a target has no upgrade of its own in
    // the map, so the circle test below simply stops there.
    if (!plant.upgrade_to_vegetation().empty()) {
      upgrades_[kind] = plant.upgrade_to_vegetation();
      if (!kinds_.count(plant.upgrade_to_vegetation()))
        fault() << "plants: " << kind << " grows into the unknown kind " << plant.upgrade_to_vegetation();
      if (plant.upgrade() <= 0) fault() << "plants: " << kind << " has an upgrade kind but no count";
    }
  }
  // Follows the chain from every kind that has an upgrade. At most ten kinds are accepted, so an
  // honest chain is shorter than the limit; in a circle the hop with steps at 11, the twelfth,
  // reports it and leaves. Each kind that leads into the circle gets its own line.
  for (const auto& start : upgrades_) {
    std::string kind = start.first;
    for (int steps = 0; upgrades_.count(kind); ++steps) {
      kind = upgrades_[kind];
      if (steps > 10) {
        fault() << "plants: the upgrades from " << start.first << " run in a circle";
        break;
      }
    }
  }
}

// The names come from the elements of the file itself, so a product that no plant mentions is
// found too and can be reported below as grown by nothing.
void Checker::check_products_() {
  pugi::xml_document document;
  if (!load(document, "xml/product.xml")) return;
  for (pugi::xml_node node : document.first_element_by_path("root/products").children()) {
    if (node.type() != pugi::node_element) continue;
    const std::string name = node.name();
    products_.insert(name);
    fh::Product product;
    product.set_type(name);
    // A product that gives a bonus may go without a price; the others need one above zero.
    if (product.bonuses().empty() && product.price() <= 0) fault() << "products: " << name << " has no price";
    for (const std::string& bonus : product.bonuses())
      if (!kBonuses.count(bonus)) fault() << "products: " << name << " has the unknown bonus \"" << bonus << "\"";
    // A flower is a product that neither shoots nor gives a bonus. The bouquets in check_location_
    // may ask for these and nothing else.
    if (!product.shooting() && product.bonuses().empty()) flowers_.insert(name);
    // The product's element has to hold a child element with the product's own name, and the
    // radius read under that name has to be positive.
    if (!node.child(name.c_str()) || product.radius(name) <= 0)
      fault() << "products: " << name << " has no offset and radius";
  }
  // The reverse of the test in check_plants_: there a plant must not name an unknown product, here
  // a known product must be grown by some plant. It needs kind_products_ complete.
  Names grown;
  for (const auto& kind : kind_products_) grown.insert(kind.second.begin(), kind.second.end());
  for (const std::string& name : products_)
    if (!grown.count(name)) fault() << "products: no plant grows " << name;
  for (const char* bonus : {"add_water", "new_product_all", "pour_all"}) {
    bool found = false;
    for (const std::string& name : products_) {
      fh::Product product;
      product.set_type(name);
      found |= std::count(product.bonuses().begin(), product.bonuses().end(), bonus) > 0;
    }
    if (!found) fault() << "products: no product gives the bonus " << bonus;
  }
}

// The helper shares the file and the animation layout with the bugs but is kept out of bugs_: it
// does not count among the six types, and a wave that names it is reported. It is checked
// separately at the end, for fewer animations.
void Checker::check_bugs_() {
  pugi::xml_document document;
  if (!load(document, "xml/bugs.xml")) return;
  for (pugi::xml_node node : document.first_element_by_path("root/bugs").children())
    if (node.type() == pugi::node_element && std::string(node.name()) != "helper") bugs_.insert(node.name());
  if (bugs_.size() != 6) fault() << "bugs: " << bugs_.size() << " types, not 6";
  // With `once` set the loop value has to read exactly "false"; an absent value comes back empty
  // and is a fault as well. A missing animation ends the check after one line, so its absent grid
  // is not reported on top.
  auto check_anim = [this](const std::string& owner, const std::string& kind, bool once) {
    const std::string path = "root/bugs/" + owner + "/anims/" + kind;
    if (!set("bugs", path)) {
      fault() << "bugs: " << owner << " has no " << kind << " animation";
      return;
    }
    if (int_value("bugs", path, "anim_cols") < 1 || int_value("bugs", path, "anim_rows") < 1)
      fault() << "bugs: the " << kind << " animation of " << owner << " has no frame grid";
    // An animation loops unless it says otherwise.
    if (once && value("bugs", path, "loop") != "false")
      fault() << "bugs: the " << kind << " animation of " << owner << " loops";
  };
  for (const std::string& type : bugs_) {
    const std::string path = "root/bugs/" + type;
    if (value("bugs", path, "folder").empty()) fault() << "bugs: " << type << " has no folder";
    for (const char* kind : {"move", "stand", "eat"}) check_anim(type, kind, false);
    check_anim(type, "hit", true);
    // Optional. A bug that names another type here has to name a known one and needs one more
    // animation that runs once. The types are all collected before this loop, so the order of the
    // bugs in the file does not matter.
    const std::string reincorn = value("bugs", path, "reincorn");
    if (!reincorn.empty()) {
      if (!bugs_.count(reincorn)) fault() << "bugs: " << type << " turns into the unknown type " << reincorn;
      check_anim(type, "reincorn", true);
    }
    // What the bugs drop makes up the quest items. The "enable_bug_item" action is tested against
    // this set, and the simulated game treats these names differently from grown products.
    for (const std::string& item : split(value("bugs", path, "items"))) quest_items_.insert(item);
  }
  check_anim("helper", "move", false);
  check_anim("helper", "stand", false);
  if (value("bugs", "root/bugs/helper", "folder").empty()) report("bugs: the helper has no folder");
}

// Builds items_, the names that quests may hand out or ask for. It reads the cursors from
// check_values_ and the names found by the plant, product and bug checks, so it has to come after
// all four.
void Checker::check_items_() {
  const pugi::xml_node items = fh::items_xml().root().child("items");
  if (items.child("water").attribute("price").as_int() <= 0) report("items: water has no price");
  for (pugi::xml_node weapon : fh::items_xml().root().child("weapons").children()) {
    if (weapon.type() != pugi::node_element) continue;
    fh::Weapon item;
    item.set_type(weapon.name());
    items_.insert(weapon.name());
    if (!cursors_.count(item.cursor_name()))
      fault() << "items: the weapon " << weapon.name() << " has the unknown cursor \"" << item.cursor_name() << "\"";
  }
  if (!items_.count("simple_sword")) report("items: no simple_sword, which a new game holds");
  for (pugi::xml_node well : items.child("wells").children()) {
    if (well.type() != pugi::node_element) continue;
    fh::WellItem item;
    item.set_type(well.name());
    items_.insert(well.name());
    // A well's numbers read through WellItem have to be positive, and its pail has to be named
    // because the pail links the well to the farm's obstacles and to the screen layout.
    if (item.pail().empty() || item.price() <= 0 || item.fill_time() <= 0 || item.water_capacity() <= 0)
      fault() << "items: the well " << well.name() << " lacks its pail, price, fill time or capacity";
  }
  for (pugi::xml_node upgrade : items.child("upgrade_farm_items").children())
    if (upgrade.type() == pugi::node_element) items_.insert(upgrade.name());
  for (const char* location : kLocations)
    if (items.child("ridges").child(location).attribute("price").as_int() <= 0)
      fault() << "items: no ridge price for " << location;
  // Plants, products and bug drops count as items along with what the items file defines. Money is
  // not among them; check_reference_ lets that name pass by itself.
  items_.insert("water");
  items_.insert(kinds_.begin(), kinds_.end());
  items_.insert(products_.begin(), products_.end());
  items_.insert(quest_items_.begin(), quest_items_.end());
}

void Checker::check_skills_() {
  fh::ExpLevels levels;
  const std::vector<int32_t>& t = levels.thresholds();
  if (t.size() < 25) fault() << "skills: " << t.size() << " experience levels";
  // The size test comes first so that a table with fewer than two entries is not indexed before
  // its start. Such a table is already reported as too short above.
  if (t.size() >= 2 && t[t.size() - 1] - t[t.size() - 2] <= 0)
    report("skills: the experience table ends without a positive step");
  fh::CharacterSkills skills;
  for (const char* skill : {"helper_product", "helper_pour", "helper_attack"})
    if (!skills.level_defs().count(skill)) fault() << "skills: no skill " << skill;
  // A skill has levels and a level has changes. The key of each change needs a positive limit,
  // whichever skill or level it appears in.
  for (const auto& skill : skills.level_defs())
    for (const auto& level : skill.second)
      for (const auto& change : level)
        if (skills.limit(change.first) <= 0)
          fault() << "skills: " << change.first << " of " << skill.first << " has no limit";
  for (const char* shared : {"new_product_specific", "attack_specific"})
    if (skills.limit(shared) <= 0) fault() << "skills: no limit for " << shared;
  // If one of the outer elements is missing the result is a null node, and both counters below are
  // then reported as having no stages.
  const pugi::xml_node events = fh::skills_xml().root().child("character").child("events");
  for (const char* counter : {"gather_product", "kill_bugs_specific"})
    if (!events.child(counter).first_child()) fault() << "skills: no stages for " << counter;
}

// The values of the two property files that the game reads by name.
void Checker::check_values_() {
  using quern::loom::kCommonPropertyManagerId;
  using quern::loom::kLangPropertyManagerId;
  for (const auto& entry : quern::loom::lang_property_manager()->property_sets()) {
    const std::string& name = entry.first;
    // The prefix is 13 characters long, so substr(13) leaves the bare cursor name:
    // "root/cursors/pour" gives "pour". A cursor set without an offset is not counted as known,
    // and a weapon that uses it is reported by check_items_.
    if (name.rfind("root/cursors/", 0) == 0 && has(kLangPropertyManagerId, name, "offset"))
      cursors_.insert(name.substr(13));
  }
  for (const char* cursor : kCursorKinds)
    if (!cursors_.count(cursor)) fault() << "values: no offset for the cursor " << cursor;
  for (const std::string& kind : split(value(kLangPropertyManagerId, "root/common", "vegetations_at_start")))
    if (!kinds_.count(kind)) fault() << "values: the starting plant " << kind << " is unknown";
  if (int_value(kLangPropertyManagerId, "root/common", "gold_at_start") <= 0) report("values: no gold at start");
  for (const char* weather : {"normal", "sun", "rain"})
    if (!has(kLangPropertyManagerId, std::string("root/common/whether/") + weather, "hungry"))
      fault() << "values: no weather " << weather;
  if (!has(kLangPropertyManagerId, "root/common/helper", "speed")) report("values: no helper values");
  // Both lists need a day for each of their marks, but only the "set" list adds to marks_set_.
  // Being reset on some day does not show that a mark can ever be set.
  for (const char* list : {"set", "reset"}) {
    const std::string path = std::string("root/set_mark_by_day/") + list;
    for (const std::string& mark : split(value(kLangPropertyManagerId, path, "marks"))) {
      if (!has(kLangPropertyManagerId, path + "/" + mark, "day"))
        fault() << "values: no day to " << list << " " << mark;
      if (std::string(list) == "set") marks_set_.insert(mark);
    }
  }
  for (const char* row : {"vegetation_hunger", "attack_vegetation", "attack_bug", "attack_bug_strong"})
    if (value(kLangPropertyManagerId, std::string("root/progresses/") + row, "image").empty())
      fault() << "values: the heart row " << row << " has no picture";
  // The layout keeps the rectangle under the name of the pail, not of the well, so each well's
  // pail has to have an entry there.
  for (pugi::xml_node well : fh::items_xml().root().child("items").child("wells").children()) {
    const std::string pail = well.attribute("pail").value();
    if (well.type() == pugi::node_element &&
        !has(kLangPropertyManagerId, "root/game_screen/well_ctrl/" + pail, "position"))
      fault() << "values: no rectangle for the pail " << pail;
  }
  if (!has(kCommonPropertyManagerId, "root/common/gether_product_effect", "time")) report("values: no gather effect");
  if (!has(kCommonPropertyManagerId, "root/effects/water", "time")) report("values: no water effect");
  if (!has(kCommonPropertyManagerId, "root/bouquets_screen/box", "position")) report("values: no bouquet box");
  // The opposite of the tests above: here the value has to be absent or empty, and finding one is
  // the fault.
  if (!value(kCommonPropertyManagerId, "root/common/url_for_patches", "url").empty())
    report("values: the shipped data name a patch address");
}

// Right and bottom edges lie outside. A rectangle at 0 with width 10 covers 0 to 9, so one that
// starts at 10 touches it without overlapping, and ridges may stand edge to edge.
struct Rect {
  int x, y, w, h;
  bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
  bool holds(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// Both texts have to give exactly two numbers. On failure `out` keeps what it held before, so
// callers pass a zeroed rectangle. The sizes are not tested for sign.
bool read_rect(const std::string& position, const std::string& dimensions, Rect& out) {
  std::vector<int> p, d;
  quern::parse_int_list(p, position);
  quern::parse_int_list(d, dimensions);
  if (p.size() != 2 || d.size() != 2) return false;
  out = Rect{p[0], p[1], d[0], d[1]};
  return true;
}

// Checks one farm from two sources: obstacles, storage places and shop from its location file,
// ridges, bug waves and bouquets from the common property sets. The rectangles from both are then
// laid on one walk grid.
void Checker::check_location_(const std::string& location) {
  using quern::loom::kCommonPropertyManagerId;
  const std::string file = "xml/locations/" + location + ".xml";
  // The farm's own cached reader of its location file.
  quern::loom::xml::PugiXmlNodeReader* reader = nullptr;
  // An exception leaves the reader null, so a file that throws and one without a farm element end
  // in the same line, and the rest of the checks still run.
  try {
    reader = fh::location_xml(location);
  } catch (...) {
  }
  if (!reader || !reader->root().child("farm")) {
    fault() << file << ": does not load";
    return;
  }
  const pugi::xml_node farm = reader->root().child("farm");
  if (farm.attribute("time").as_float() <= 0) fault() << file << ": no day length";
  // The movable obstacles are kept by name because storage places and the well refer to them by
  // name. They stay out of `blocked` for now, which is what the ridges are compared with; the well
  // and its pail are added to it further down.
  std::map<std::string, pugi::xml_node> dynamic;
  std::vector<Rect> blocked;
  for (pugi::xml_node child : farm.children()) {
    const std::string name = child.name();
    if (name != "obstacle" && name != "dynamic_obstacle") continue;
    // Stays all zero when the text cannot be read. The obstacle is still kept, so its name is
    // known and does not cause a second report; an empty rectangle at the origin overlaps no ridge
    // with coordinates of 0 or more.
    Rect rect{};
    if (!read_rect(child.attribute("position").value(), child.attribute("dimensions").value(), rect))
      fault() << file << ": an obstacle without its rectangle";
    if (name == "obstacle")
      blocked.push_back(rect);
    else
      dynamic[child.attribute("name").value()] = child;
  }
  for (const char* storage : {"water_storage", "product_storage"}) {
    int places = 0;
    for (pugi::xml_node place : farm.child(storage).children()) {
      if (place.type() != pugi::node_element) continue;
      ++places;
      for (const char* attribute : {"object", "position", "progress_height", "capacity", "price"})
        if (!place.attribute(attribute))
          fault() << file << ": the " << storage << " place " << place.name() << " lacks " << attribute;
      // A storage place has no rectangle to draw or block with unless its object name matches a
      // movable obstacle of the same farm.
      if (!dynamic.count(place.attribute("object").value()))
        fault() << file << ": no dynamic obstacle for " << place.attribute("object").value();
      // The capacities are stored in file order, and box_room_ adds them up from the front.
      // Reordering the places in the file changes how much room the first boxes are taken to have.
      if (std::string(storage) == "product_storage") box_sizes_[location].push_back(place.attribute("capacity").as_int());
    }
    if (places != 4) fault() << file << ": " << places << " " << storage << " places, not 4";
  }
  const std::string well = farm.child("well_object").attribute("well").value();
  const std::string pail = farm.child("well_object").attribute("pail").value();
  if (!dynamic.count(well) || !dynamic.count(pail)) fault() << file << ": the well or its pail is no dynamic obstacle";
  fh::WellItem well_item;
  // Setting the type may throw for a well that the items file does not define; that is turned into
  // a line here so that one bad farm does not end the whole check.
  try {
    well_item.set_type(well);
    if (well_item.pail() != pail) fault() << file << ": the well " << well << " has another pail";
  } catch (...) {
    fault() << file << ": the well " << well << " is not an item";
  }
  // A name missing from the map gives an empty node here. Its attributes read as empty text,
  // read_rect refuses them and nothing is blocked; the missing obstacle itself is reported above.
  for (pugi::xml_node d : {dynamic[well], dynamic[pail]}) {
    Rect rect{};
    if (read_rect(d.attribute("position").value(), d.attribute("dimensions").value(), rect)) blocked.push_back(rect);
  }
  // Taking the reference creates the entry even for a shop that offers nothing, so the simulated
  // game has a starting list for this farm.
  Names& offered = shop_vegetation_[location];
  for (const std::string& kind : split(farm.child("buy_vegetation_set").attribute("vegetations").value())) {
    offered.insert(kind);
    if (!kinds_.count(kind)) fault() << file << ": the shop offers the unknown plant " << kind;
  }
  for (const std::string& item : split(farm.child("shop").child("buy").attribute("items").value()))
    if (!kShopItems.count(item)) fault() << file << ": the shop lists the unknown item " << item;

  const std::string base = "root/locations/" + location;
  std::vector<Rect> ridges;
  // The ridges present at the start and those that can be bought later go into one list, so a
  // later ridge is also tested against the starting ones and the farm is clear when all are
  // installed.
  for (const char* group : {"at_start", "not_installed"}) {
    const std::string path = base + "/farm/ridges/" + group;
    const int count = int_value(kCommonPropertyManagerId, path, "ridges_count");
    if (count <= 0) fault() << location << ": no ridges " << group;
    for (int n = 1; n <= count; ++n) {
      const std::string ridge = path + "/ridge_" + std::to_string(n);
      Rect rect{};
      if (!read_rect(value(kCommonPropertyManagerId, ridge, "position"),
                     value(kCommonPropertyManagerId, ridge, "dimensions"), rect) ||
          value(kCommonPropertyManagerId, ridge, "image").empty()) {
        fault() << location << ": ridge " << n << " " << group << " lacks its rectangle or picture";
        continue;
      }
      // A ridge is compared with the ones accepted before it and is added afterwards, so each
      // overlapping pair is reported once. A ridge without a rectangle or picture has been skipped
      // and takes no part.
      for (const Rect& other : ridges)
        if (rect.overlaps(other)) fault() << location << ": ridge " << n << " " << group << " overlaps another ridge";
      for (const Rect& other : blocked)
        if (rect.overlaps(other)) fault() << location << ": ridge " << n << " " << group << " overlaps an obstacle";
      ridges.push_back(rect);
    }
  }

  const std::string arriver = base + "/bug_arriver";
  const int waves = int_value(kCommonPropertyManagerId, arriver, "waves_count");
  if (waves < 2) fault() << location << ": " << waves << " bug waves";
  for (int w = 1; w <= waves; ++w) {
    const std::string wave = arriver + "/waves/wave." + quern::properties::index_to_string(w);
    if (!set(kCommonPropertyManagerId, wave)) {
      fault() << location << ": bug wave " << w << " is missing";
      continue;
    }
    // Waves with the same key share one list, with repetitions. Quests choose among the keys with
    // "set_pests_key", and the simulated game looks here for the bugs that the current key brings.
    std::vector<std::string>& bugs = waves_by_key_[location][value(kCommonPropertyManagerId, wave, "key")];
    const int groups = int_value(kCommonPropertyManagerId, wave, "groups_count");
    for (int g = 1; g <= groups; ++g) {
      const std::string group = wave + "/group." + quern::properties::index_to_string(g);
      const std::vector<std::string> names = split_ordered(value(kCommonPropertyManagerId, group, "bugs"));
      if (names.empty()) fault() << location << ": group " << g << " of wave " << w << " brings no bugs";
      for (const std::string& bug : names) {
        bugs.push_back(bug);
        if (!bugs_.count(bug)) fault() << location << ": wave " << w << " brings the unknown bug " << bug;
      }
    }
  }
  // The walk grid of the farm with every ridge, box, barrel and the well installed: the bugs come
  // in at both arrival points and must reach every ridge.
  fh::WayMap grid;
  grid.reset(800, 600, 25, 15);
  for (const std::vector<Rect>* rects : {&blocked, &ridges})
    for (const Rect& rect : *rects) grid.occupy_rect(rect.x, rect.y, rect.w, rect.h);
  // The boxes and barrels were not in `blocked`, so they are marked here. The well and its pail
  // are marked a second time with the same rectangles.
  for (const auto& named : dynamic) {
    Rect rect{};
    if (read_rect(named.second.attribute("position").value(), named.second.attribute("dimensions").value(), rect))
      grid.occupy_rect(rect.x, rect.y, rect.w, rect.h);
  }
  for (const char* point : {"pos_1", "pos_2"}) {
    std::vector<int> p;
    quern::parse_int_list(p, value(kCommonPropertyManagerId, arriver + "/arrive_positions", point));
    if (p.size() != 2) {
      fault() << location << ": no arrival point " << point;
      continue;
    }
    // An arrival point on an occupied cell gets one line and its paths are not tried; otherwise
    // each ridge could be reported for the same cause.
    const fh::WayMap::NodeIndex start = grid.cell_at(p[0], p[1]);
    if (!grid.is_free(start)) {
      fault() << location << ": the arrival point " << point << " is blocked";
      continue;
    }
    for (size_t r = 0; r < ridges.size(); ++r) {
      fh::WayMap::NodeIndex near;
      std::list<fh::WayMap::NodeIndex> path;
      const Rect& ridge = ridges[r];
      // A ridge's own cells are occupied, so the path goes to a free cell near its centre: a ridge
      // at 100, 200 with size 60 x 40 is looked for around 130, 220. The cell found is used only
      // if that search succeeds, since the path search is skipped when it fails.
      if (!fh::find_free_cell_near(grid, grid.cell_at(ridge.x + ridge.w / 2, ridge.y + ridge.h / 2), 4, near) ||
          !fh::find_path(path, grid, start, near))
        fault() << location << ": the ridge at " << ridge.x << ", " << ridge.y << " cannot be reached from " << point;
    }
  }

  const int bouquets = int_value(kCommonPropertyManagerId, base + "/bouquet_set", "bouquet_count");
  if (bouquets < 4 || bouquets > 6) fault() << location << ": " << bouquets << " bouquets, not 4 to 6";
  for (int n = 1; n <= bouquets; ++n) {
    // Repetitions are kept here on purpose, so a bouquet with the same flower twice still counts
    // as three.
    const std::vector<std::string> names =
        split_ordered(value(kCommonPropertyManagerId, base + "/bouquet_set/bouquet." + std::to_string(n), "bouquet"));
    if (names.size() != 3) fault() << location << ": bouquet " << n << " has " << names.size() << " flowers";
    for (const std::string& name : names)
      if (!flowers_.count(name))
        fault() << location << ": bouquet " << n << " asks for " << name << ", which is no flower";
  }
}

// Walks a dialog and, through the answers, the dialogs they open. An answer that opens nothing
// passes null and ends that branch. The place in the messages grows on the way, for example to
// "sub_quest/answer_2/answer_1".
void Checker::check_dialog_(const std::string& where, const qq::QuestDialog* dialog) {
  if (!dialog) return;
  for (int i = 0; i < dialog->size(); ++i) {
    if (const qq::QuestDialogPhrase* phrase = dialog->phrase(i)) {
      if (phrase->text.empty()) fault() << where << ": phrase " << i + 1 << " lacks texts";
      if (!talkers_.count(phrase->talker))
        fault() << where << ": phrase " << i + 1 << " has the unknown talker \"" << phrase->talker << "\"";
    }
    if (const qq::QuestDialogQuestion* question = dialog->question(i)) {
      if (question->text().empty()) fault() << where << ": the question lacks texts";
      if (!talkers_.count(question->talker()))
        fault() << where << ": the question has the unknown talker \"" << question->talker() << "\"";
      if (question->answer_count() == 0) fault() << where << ": a question without answers";
      // The dialog screen offers only the active answers and has no other way out: whatever the
      // player holds, some answer stands (one without conditions, or a hand-in and its "Not yet").
      const bool always_offered = always_answerable(*question);
      // The count is tested first because a question without answers has already had its line and
      // also fails always_answerable.
      if (question->answer_count() > 0 && !always_offered)
        fault() << where << ": every answer of the question has conditions, so none may be offered";
      for (int a = 0; a < question->answer_count(); ++a) {
        const qq::QuestDialogAnswer& answer = *question->answer(a);
        if (answer.text().empty()) fault() << where << ": answer " << a + 1 << " lacks texts";
        check_dialog_(where + "/answer_" + std::to_string(a + 1), answer.dialog().get());
      }
      check_progress_texts_(where, *question);
    }
  }
}

// The player reads how far a task has come and what it paid: a question that asks for items
// shows the number held ("%have_<item>% of N", N the number asked for) in its own text or an
// answer's, and an answer that pays coins says "+N coins" in the thanks it opens.
void Checker::check_progress_texts_(const std::string& where, const qq::QuestDialogQuestion& question) {
  // Characters outside ASCII become '?', one for one. The searches below look for plain ASCII
  // marks and numbers that contain no '?', so the replacement cannot create a false match.
  auto narrow = [](const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
  };
  // The count asked for, by item. When several answers ask for the same item the last one stands,
  // and all the texts are then compared with that number.
  std::map<std::string, int> asked;
  for (int a = 0; a < question.answer_count(); ++a)
    for (const qq::Action& condition : question.answer(a)->active_if()) {
      std::string name;
      int count = 0;
      if (condition.name == "have_items" && condition.string_attribute("name", name) &&
          condition.int_attribute("count", count))
        asked[name] = count;
    }
  std::vector<std::pair<std::string, std::string>> texts = {{"the question", narrow(question.text())}};
  for (int a = 0; a < question.answer_count(); ++a)
    texts.emplace_back("answer " + std::to_string(a + 1), narrow(question.answer(a)->text()));
  Names shown;
  const std::string have = "%have_";
  // In "%have_rose% of 5" the name between the prefix and the closing percent sign is "rose"; the
  // text after that sign starts with " of ", and atoi reads the 5 behind it. The number is
  // compared only when " of " follows directly, so a text may also show just the held amount. The
  // search goes on from the next character, so one text can count several items.
  for (const auto& text : texts)
    for (size_t at = text.second.find(have); at != std::string::npos; at = text.second.find(have, at + 1)) {
      const size_t end = text.second.find('%', at + have.size());
      // Without a closing percent sign here there is none further on either, so the rest of the
      // text has nothing more to find.
      if (end == std::string::npos) break;
      const std::string name = text.second.substr(at + have.size(), end - at - have.size());
      const auto wanted = asked.find(name);
      if (wanted == asked.end()) {
        fault() << where << ": " << text.first << " counts " << name << ", which the question does not ask for";
        continue;
      }
      // Noted before the number is compared: a text with a wrong number is reported for that, and
      // not also as missing.
      shown.insert(name);
      const std::string of = " of ";
      if (text.second.compare(end + 1, of.size(), of) == 0 &&
          std::atoi(text.second.c_str() + end + 1 + of.size()) != wanted->second)
        fault() << where << ": " << text.first << " says " << std::atoi(text.second.c_str() + end + 1 + of.size())
                << " " << name << ", the question asks for " << wanted->second;
    }
  for (const auto& wanted : asked)
    if (!shown.count(wanted.first))
      fault() << where << ": the question asks for " << wanted.first << " and no text shows how many are held";
  // An answer that counts what the hand-in asks for is the "Not yet": offered only while short,
  // or it stands under the hand-in and reads as a refusal.
  for (int a = 0; a < question.answer_count(); ++a) {
    const std::string text = narrow(question.answer(a)->text());
    for (const auto& wanted : asked) {
      // The closing percent sign is part of the search, so "rose" does not match a text that
      // counts "rose_red".
      if (text.find(have + wanted.first + "%") == std::string::npos) continue;
      // The threshold has to be the one asked for. If the hand-in needs 5, "lack_items" 5 covers 0
      // to 4 and the two meet without a gap; with "lack_items" 4 a player holding exactly 4 would
      // see neither answer, and with 6 the refusal would also show at 5.
      bool only_short = false;
      for (const qq::Action& condition : question.answer(a)->active_if()) {
        std::string name;
        int count = 0;
        only_short |= condition.name == "lack_items" && condition.string_attribute("name", name) &&
                      name == wanted.first && condition.int_attribute("count", count) && count == wanted.second;
      }
      if (!only_short)
        fault() << where << ": answer " << a + 1 << " counts " << wanted.first << " but is offered also with "
                << wanted.second << " in hand (lack_items " << wanted.first << " " << wanted.second << ")";
    }
  }

  for (int a = 0; a < question.answer_count(); ++a) {
    const qq::QuestDialogAnswer& answer = *question.answer(a);
    for (const qq::Action& action : answer.actions()) {
      std::string name;
      int count = 0;
      // Only payments pass this filter: an "add_items" whose name is exactly "money" and which has
      // a count. Other rewards need no words.
      if (action.name != "add_items" || !action.string_attribute("name", name) || name != "money" ||
          !action.int_attribute("count", count))
        continue;
      // The plus sign and the word around the number make the match exact: "+50 coins" is found
      // neither in "+150 coins" nor in "+500 coins". Only the phrases of the dialog that this
      // answer opens are searched, not those behind further questions.
      const std::string paid = "+" + std::to_string(count) + " coins";
      bool said = false;
      for (int i = 0; answer.dialog() && i < answer.dialog()->size(); ++i)
        if (const qq::QuestDialogPhrase* phrase = answer.dialog()->phrase(i))
          said |= narrow(phrase->text).find(paid) != std::string::npos;
      if (!said) fault() << where << ": answer " << a + 1 << " pays " << count << " coins, its thanks do not say " << paid;
    }
  }
}

void Checker::check_reference_(const std::string& where, const std::string& location, const qq::Quest& quest,
                               const qq::Action& action, bool condition) {
  const Names& known = condition ? kConditions : kGameActions;
  // The engine's own actions are looked up only for actions, so one of their names used as a
  // condition is reported. An unknown name ends the check here, because its attributes have no
  // known meaning.
  if (!known.count(action.name) && (condition || !kEngineActions.count(action.name))) {
    fault() << where << ": the unknown " << (condition ? "condition " : "action ") << action.name;
    return;
  }
  std::string text;
  const std::string& name = action.name;
  // The attribute may list several items, and each is tested. This and the tests below apply only
  // when the attribute is present; a missing one is not reported here.
  if ((name == "have_items" || name == "add_items" || name == "remove_items") && action.string_attribute("name", text))
    for (const std::string& item : split(text))
      if (item != "money" && !items_.count(item))
        fault() << where << ": " << name << " names the unknown item " << item;
  if ((name == "enable_bug_item" || name == "reset_bug_item") && action.string_attribute("item", text) &&
      !quest_items_.count(text))
    fault() << where << ": no bug drops " << text;
  // marks_set_ holds the marks set by day and those set in the quest files of all four towns, so a
  // mark from another town is accepted. run() has to collect them before the first quest is
  // checked.
  if (name == "have_mark" && action.string_attribute("mark", text) && !marks_set_.count(text) &&
      !kGameMarks.count(text))
    fault() << where << ": nothing sets the mark " << text;
  // The quest is looked up in the same town, whose map check_quests_ has loaded before it calls
  // this. Quests of other towns are not found under their name.
  if (name == "quest_status" && action.string_attribute("name", text) && !quests_[location].find(text))
    fault() << where << ": no quest " << text;
  // A sub-quest is looked for inside the quest that holds the action, so the same name in another
  // quest does not help.
  if ((name == "next_sub_quest" || name == "open_next_sub_quest" || name == "enable_sub_quest") &&
      action.string_attribute("name", text) && !quest.find_sub_quest(text))
    fault() << where << ": no sub-quest " << text;
  if ((name == "enable_farm" || name == "enable_town") && action.string_attribute("name", text))
    for (const std::string& place : split(text))
      if (std::find(std::begin(kLocations), std::end(kLocations), place) == std::end(kLocations))
        fault() << where << ": no location " << place;
  if ((name == "enable_buy_vegetation" || name == "add_vegetation") && action.string_attribute("name", text))
    for (const std::string& kind : split(text))
      if (!kinds_.count(kind)) fault() << where << ": no plant " << kind;
  // The key is compared with the waves of this town's farm, as gathered by check_location_. An
  // empty key is accepted as it stands.
  if (name == "set_pests_key" && action.string_attribute("key", text) && !text.empty() &&
      !waves_by_key_[location].count(text))
    fault() << where << ": no bug waves under the key " << text;
}

void Checker::check_quests_(const std::string& location) {
  qq::QuestMap& map = quests_[location];
  const std::string file = "xml/locations/" + location + "_quests.xml";
  pugi::xml_document document;
  // The document serves only to report a file that does not parse, and to stop before the quest
  // map reads the same file again for itself.
  if (!load(document, file)) return;
  map.load_xml(file);
  if (!map.load_texts(kTexts, "root/quests/" + location)) fault() << kTexts << ": does not load";
  if (map.empty()) fault() << file << ": no quests";
  for (const auto& named : map) {
    const qq::Quest& quest = *named.second;
    const std::string where = location + "/" + named.first;
    if (quest.header().empty()) fault() << where << ": the header lacks texts";
    if (quest.enabled_sub_quests().empty()) fault() << where << ": enables no sub-quest";
    // A sub-quest enabled at the start has to exist in this quest, as has one that an action
    // enables later.
    for (const std::string& enabled : quest.enabled_sub_quests())
      if (!quest.find_sub_quest(enabled)) fault() << where << ": enables the unknown sub-quest " << enabled;
    for (const qq::Action& condition : quest.enable_conditions())
      check_reference_(where, location, quest, condition, true);
    for (const auto& sub : quest.sub_quests()) {
      const qq::SubQuest& sub_quest = *sub.second;
      const std::string sub_where = where + "/" + sub.first;
      if (sub_quest.header().empty()) fault() << sub_where << ": the header lacks texts";
      if (!talkers_.count(sub_quest.holder()))
        fault() << sub_where << ": the unknown holder \"" << sub_quest.holder() << "\"";
      // Without a picture and its size the town shows nobody to click, and the quest cannot start.
      const std::string place = "root/locations/" + location + "/quest_holders/" + sub_quest.holder();
      if (value(quern::loom::kLangPropertyManagerId, place, "image").empty() ||
          !has(quern::loom::kLangPropertyManagerId, place, "dimensions"))
        fault() << sub_where << ": the holder " << sub_quest.holder() << " has no place in the town";
      if (!sub_quest.dialog() || sub_quest.dialog()->size() == 0) fault() << sub_where << ": no dialog";
      check_dialog_(sub_where, sub_quest.dialog().get());
      for (const qq::Action& action : sub_quest.actions()) check_reference_(sub_where, location, quest, action, false);
      // check_dialog_ has tested the texts of the same tree; this walk tests the conditions and
      // actions of the answers, for which it needs the quest and the location. It follows the
      // answers' own dialogs to any depth, and a null dialog ends a branch.
      std::function<void(const qq::QuestDialog*)> answers = [&](const qq::QuestDialog* dialog) {
        for (int i = 0; dialog && i < dialog->size(); ++i)
          if (const qq::QuestDialogQuestion* question = dialog->question(i))
            for (int a = 0; a < question->answer_count(); ++a) {
              for (const qq::Action& c : question->answer(a)->active_if())
                check_reference_(sub_where, location, quest, c, true);
              for (const qq::Action& c : question->answer(a)->actions())
                check_reference_(sub_where, location, quest, c, false);
              answers(question->answer(a)->dialog().get());
            }
      };
      answers(sub_quest.dialog().get());
    }
  }
}

// The quests played from a new game with every task taken at its first offer: a task's items
// count as found once the town's farm can grow them (or its bugs drop them), money once earned.
class ChainPlayer : public qq::QuestsEvents {
 public:
  // One world is shared by the players of all towns, so a mark, town or farm gained in one place
  // counts everywhere at once. Pests, offered plants and boxes are kept per location, while the
  // counts of bug items are common to all.
  struct World {
    // The game starts with one town and no farm open. A farm has to be opened by a quest before
    // anything that needs its plants or bugs can be handed in.
    Names towns{"location_1"}, farms, marks;
    std::map<std::string, std::string> pests;
    std::map<std::string, Names> offered;
    std::map<std::string, int> bug_items;
    // A farm starts with its first box; buying more waits for the mark "shop_box".
    std::map<std::string, int> boxes, max_boxes;
  };
  // The player keeps a reference to the world, which therefore has to outlive it. In check_chain_
  // the world is declared before the players and so is destroyed after them.
  ChainPlayer(World& world, const std::string& location, const std::function<bool(const std::string&)>& can_get)
      : world_(world), location_(location), can_get_(can_get) {}

  // The quest code calls this and its counterpart while it updates or carries out actions, so
  // `enabled` can change in the middle of a talk. Whoever walks the set has to walk a copy.
  void on_sub_quest_enabled(qq::SubQuest* sub_quest) override { enabled.insert(sub_quest); }
  void on_sub_quest_disabled(qq::SubQuest* sub_quest) override { enabled.erase(sub_quest); }
  // How many items are asked for is not considered: what can be had at all can be had in any
  // number, given time. Conditions other than marks and items count as not met, so a first answer
  // that needs one is not taken.
  bool check_condition(const qq::Action& condition) override {
    std::string text;
    if (condition.name == "have_mark") return condition.string_attribute("mark", text) && world_.marks.count(text);
    if (condition.name == "have_items") return condition.string_attribute("name", text) && can_get_(text);
    return false;
  }
  // Carries out just the actions that decide what can be reached or how much the boxes hold. The
  // rest are ignored; taking items away, for instance, changes nothing, because no amounts are
  // kept.
  void do_action(const qq::Action& action) override {
    std::string text;
    int count = 0;
    if (action.name == "set_mark" && action.string_attribute("mark", text)) world_.marks.insert(text);
    if (action.name == "reset_mark" && action.string_attribute("mark", text)) world_.marks.erase(text);
    if (action.name == "enable_town" && action.string_attribute("name", text))
      for (const std::string& name : split(text)) world_.towns.insert(name);
    if (action.name == "enable_farm" && action.string_attribute("name", text))
      for (const std::string& name : split(text)) world_.farms.insert(name);
    if (action.name == "set_pests_key" && action.string_attribute("key", text)) world_.pests[location_] = text;
    if (action.name == "enable_buy_vegetation" && action.string_attribute("name", text))
      for (const std::string& name : split(text)) world_.offered[location_].insert(name);
    // The counts add up over several quests, and "reset_bug_item" puts them back to 0. With a
    // count of 0 the item cannot be had even if its bug comes in the waves.
    if (action.name == "enable_bug_item" && action.string_attribute("item", text) &&
        action.int_attribute("count", count))
      world_.bug_items[text] += count;
    if (action.name == "reset_bug_item" && action.string_attribute("item", text)) world_.bug_items[text] = 0;
    if (action.name == "set_boxes" && action.int_attribute("count", count)) world_.boxes[location_] = count;
    if (action.name == "set_max_boxes" && action.int_attribute("count", count)) world_.max_boxes[location_] = count;
  }

  // The pointers belong to the quest maps of the Checker; this set owns nothing.
  std::set<qq::SubQuest*> enabled;

 private:
  World& world_;
  std::string location_;
  std::function<bool(const std::string&)> can_get_;
};

// What the boxes of a farm can hold at most now: the boxes it has, or all it may buy once the
// box shop is open.
int Checker::box_room_(const std::string& location, int boxes, int max_boxes, bool shop_open) const {
  const auto sizes = box_sizes_.find(location);
  if (sizes == box_sizes_.end()) return 0;
  // The larger of the two is taken, so a farm that already has more boxes than it may buy does not
  // lose room when the shop opens.
  if (shop_open) boxes = std::max(boxes, max_boxes);
  int room = 0;
  for (int i = 0; i < boxes && i < static_cast<int>(sizes->second.size()); ++i) room += sizes->second[i];
  return room;
}

// Flowers asked for wait in the boxes among whatever else the plants grew: a task that takes as
// many as the boxes can hold when it is offered stalls on the first other flower picked.
void Checker::check_box_room_(const std::string& where, const qq::QuestDialogQuestion& question, int room) {
  for (int a = 0; a < question.answer_count(); ++a)
    for (const qq::Action& condition : question.answer(a)->active_if()) {
      std::string name;
      int count = 0;
      if (condition.name == "have_items" && condition.string_attribute("name", name) && products_.count(name) &&
          condition.int_attribute("count", count) && count >= room)
        fault() << where << ": asks for " << count << " " << name << " when the boxes hold at most " << room
                << ", no room left for any other flower";
    }
}

// Plays all the towns day by day and then asks what was left undone. It changes the state of the
// quests as it goes, so nothing that expects freshly loaded quests may run after it.
void Checker::check_chain_() {
  // Well within the days a player needs: each day here every task is done the moment it can be.
  const int kDays = 40;
  ChainPlayer::World world;
  // The lists are copied, so the plants that quests unlock do not change the shop's starting
  // offer.
  for (const auto& location : shop_vegetation_) world.offered[location.first] = location.second;
  // Marks set by day, from the first day on.
  std::map<int, Names> marks_by_day;
  for (const std::string& mark : split(value(quern::loom::kLangPropertyManagerId, "root/set_mark_by_day/set", "marks")))
    marks_by_day[int_value(quern::loom::kLangPropertyManagerId, "root/set_mark_by_day/set/" + mark, "day")].insert(
        mark);
  std::map<std::string, std::unique_ptr<ChainPlayer>> players;
  // Remembers which sub-quests have had their request compared with the boxes. A request stays
  // open for days if it cannot be met, and would otherwise be reported on each of them.
  std::set<qq::SubQuest*> asked_for_room;
  for (const char* location : kLocations) {
    // The function decides whether an item can be had in this town at the moment of asking. It
    // refers to the shared world and not to a copy, so its answer changes as quests open farms,
    // plants and pests.
    players[location] =
        std::make_unique<ChainPlayer>(world, location, [this, &world, location](const std::string& item) {
          if (item == "money") return true;
          if (!world.farms.count(location)) return false;
          // A bug drop needs two things at once: a quest must have enabled it, and the waves under
          // the farm's current key must bring a bug that drops it. The key can change later, so an
          // item may stop being available again.
          if (quest_items_.count(item)) {
            if (world.bug_items[item] <= 0) return false;
            for (const std::string& bug : waves_by_key_[location][world.pests[location]])
              if (split(value("bugs", "root/bugs/" + bug, "items")).count(item)) return true;
            return false;
          }
          // Upgraded plants count as soon as the kind they grow from is offered; the time for
          // growing is left out. An item that no plant grows and no bug drops, such as a weapon,
          // ends in false.
          for (const std::string& kind : with_upgrades_(world.offered[location]))
            if (std::count(kind_products_[kind].begin(), kind_products_[kind].end(), item)) return true;
          return false;
        });
  }
  // Ends early once a quest sets the mark "win". A chain that is stuck runs through all the days
  // without effect and is reported below.
  for (int day = 0; day < kDays && !world.marks.count("win"); ++day) {
    // A mark due on day 3 is put in on the pass with day 3 and again on the later ones. Marks due
    // on day 0 or earlier are there before the first talk.
    for (const auto& due : marks_by_day)
      if (due.first <= day) world.marks.insert(due.second.begin(), due.second.end());
    // The towns are copied because the talks can open more of them. A town opened during this pass
    // is first visited on the next day.
    for (const std::string& location : Names(world.towns)) {
      ChainPlayer& player = *players[location];
      quests_[location].update(player);
      // Each talk of the day, the first answer taken when it is offered.
      for (qq::SubQuest* sub_quest : std::set<qq::SubQuest*>(player.enabled)) {
        const qq::QuestDialog* dialog = sub_quest->dialog().get();
        const qq::QuestDialogQuestion* question = nullptr;
        for (int i = 0; dialog && i < dialog->size() && !question; ++i) question = dialog->question(i);
        // The room is compared when the task is first met, with the boxes and the shop mark of
        // that day. Boxes gained later do not excuse a request that was too large when it was
        // made.
        if (question && asked_for_room.insert(sub_quest).second)
          check_box_room_(location + "/" + sub_quest->quest()->name() + "/" + sub_quest->name(), *question,
                          box_room_(location, world.boxes.count(location) ? world.boxes[location] : 1,
                                    world.max_boxes[location], world.marks.count("shop_box") > 0));
        if (!question) {
          // A sub-quest without a question is done on the first talk. Otherwise the first answer
          // has to be active, and its own actions come before those of the sub-quest; if it is not
          // active, nothing happens and it is tried again the next day.
          sub_quest->do_actions(player);
        } else if (question->answer_count() > 0 && question->answer(0)->is_active(player)) {
          question->answer(0)->do_actions(player);
          sub_quest->do_actions(player);
        }
      }
    }
  }
  for (const char* location : kLocations) {
    if (!world.towns.count(location)) fault() << "quests: the town of " << location << " never opens";
    if (!world.farms.count(location)) fault() << "quests: the farm of " << location << " never opens";
    // Status 1 is taken as done. A single blocked task can bring several lines here, as the quests
    // and towns that depend on it remain undone too.
    for (const auto& named : quests_[location])
      if (named.second->status() != 1) fault() << "quests: " << location << "/" << named.first << " is never done";
  }
  if (!world.marks.count("win")) report("quests: the game is never won");
  Names offered;
  for (const auto& location : world.offered) offered.insert(location.second.begin(), location.second.end());
  // Taken after the last day, so it holds the plants offered at the start, those unlocked by
  // quests and all they grow into. A kind outside it cannot be bought or grown from one that can.
  const Names grown = with_upgrades_(offered);
  for (const std::string& kind : kinds_)
    if (!grown.count(kind)) fault() << "quests: the plant " << kind << " is never to be had";
  // Gathers the bugs of all waves under all keys, whether or not the game just played used the
  // key.
  Names coming;
  for (const auto& location : waves_by_key_)
    for (const auto& key : location.second) coming.insert(key.second.begin(), key.second.end());
  for (const std::string& bug : bugs_)
    if (!coming.count(bug)) fault() << "bugs: no wave brings " << bug;
}

// The order follows from what each step reads: products need the plants, items need the cursors
// and the names of plants, products and bug drops, locations need the kinds, bugs and flowers, and
// quests need nearly all of it. The talkers are read first, from the attributes of one element in
// the texts file.
std::vector<std::string> Checker::run() {
  check_files_();
  pugi::xml_document texts;
  if (load(texts, kTexts))
    for (pugi::xml_attribute talker : texts.first_element_by_path("root/characters").attributes())
      talkers_.insert(talker.name());
  check_plants_();
  check_products_();
  check_bugs_();
  check_values_();
  check_items_();
  check_skills_();
  for (const char* location : kLocations) check_location_(location);
  // A mark may be tested in one town and set in another.
  for (const char* location : kLocations) {
    pugi::xml_document document;
    // The result is not tested, because check_quests_ loads the same file and reports a failure.
    // An unreadable file just adds no marks.
    document.load_file(("xml/locations/" + std::string(location) + "_quests.xml").c_str());
    // The search takes "set_mark" elements at any depth, so marks set by answers deep in a dialog
    // are found as well as those of a sub-quest.
    for (const pugi::xpath_node& set_mark : document.select_nodes("//set_mark[@mark]"))
      marks_set_.insert(set_mark.node().attribute("mark").value());
  }
  for (const char* location : kLocations) check_quests_(location);
  // Last, because it advances the quests that check_quests_ has just loaded and examined, and uses
  // the waves, box sizes and products from the earlier steps.
  check_chain_();
  return problems_;
}

}  // namespace

// A new Checker for each call, so the lines of one call do not turn up in the next.
std::vector<std::string> check_game_data() { return Checker().run(); }

}  // namespace game_data
