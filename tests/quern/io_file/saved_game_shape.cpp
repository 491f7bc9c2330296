/*
 * Builds one small object graph and, apart from it, the bytes that graph must be saved as. The
 * write and read methods of a type visit its fields in the same order, because a body holds bare
 * values without field names. Changing a field or its place therefore means changing write, read
 * and the hand-made bytes together.
 */
#include "saved_game_shape.h"

#include "file_test_support.h"
#include "q/io/factory.h"

namespace saved_game {

const char kToolName[] = "struct saved_game::Tool";
const char kHolderName[] = "struct saved_game::Holder";

namespace {

quern::Factory<Tool, 2> tool_factory(kToolName);
quern::Factory<Holder, 2> holder_factory(kHolderName);

}  // namespace

void Tool::write(quern::io::OStream& s) const { s << kind << level; }
void Tool::read(quern::io::IStream& s) { s >> kind >> level; }

void Holder::write(quern::io::OStream& s) const {
  s << owner << coins;
  quern::io::write_element(s, favourite);
}
void Holder::read(quern::io::IStream& s) {
  s >> owner >> coins;
  quern::io::read_element(s, favourite);
}

void Game::write(quern::io::OStream& s) const {
  quern::io::write_element(s, holder);
  quern::io::write_element(s, weapons);
  quern::io::write_element(s, recipes);
  quern::io::write_element(s, towns);
}
void Game::read(quern::io::IStream& s) {
  quern::io::read_element(s, holder);
  quern::io::read_element(s, weapons);
  quern::io::read_element(s, recipes);
  quern::io::read_element(s, towns);
}

Game sample() {
  boost::shared_ptr<Tool> hoe(new Tool);
  hoe->kind = "hoe";
  hoe->level = 2;
  boost::shared_ptr<Tool> rake(new Tool);
  rake->kind = "rake";
  rake->level = 1;
  Game g;
  g.holder.reset(new Holder);
  g.holder->owner = "Ada";
  g.holder->coins = 250;
  // The holder and the weapons share this one pointer. Two equal hoes would be saved as two
  // records instead of a record and a back reference.
  g.holder->favourite = hoe;
  g.weapons = {hoe, rake};
  g.recipes = {"pie", "bread"};
  g.towns = {"Millbrook"};
  return g;
}

std::string sample_bytes() {
  using file_test::Bytes;
  const uint32_t marker = 0xFFFFFF01u;
  // An object record (a new identity) with its body length; a count block.
  auto record = [&](uint32_t key, const Bytes& factory, const Bytes& body) {
    // The length covers the body alone, not the marker, key or class name before it.
    return Bytes().u32(marker).u32(key).u32(0).raw(factory.str()).u32(static_cast<uint32_t>(body.str().size()))
        .raw(body.str());
  };
  auto count_block = [&](uint32_t key, const Bytes& factory) {
    return Bytes().u32(marker).u32(key).u32(0).raw(factory.str()).u32(4).u32(0);
  };
  auto back_reference = [&](uint32_t key) { return Bytes().u32(marker).u32(key).u32(0); };
  auto new_name = [](const std::string& name) { return Bytes().u32(0).str(name); };
  auto known = [](uint32_t id) { return Bytes().u32(id); };

  // Names in order of use: the holder's class 1, the tool's 2, "long" 3.
  const Bytes hoe = record(3, new_name(kToolName), Bytes().str("hoe").u32(2));
  const Bytes hoe_count = count_block(4, new_name("long"));
  // The hoe lies inside the holder's body, so it is built first although its key comes later:
  // holder 2, hoe 3, hoe's count 4, holder's count 5.
  const Bytes holder_body = Bytes().str("Ada").u32(250).raw(hoe.str()).raw(hoe_count.str());
  Bytes b;
  b.header(2);
  b.raw(record(2, new_name(kHolderName), holder_body).str()).raw(count_block(5, known(3)).str());
  b.u32(2);
  // The hoe was already written as the favourite, so the weapons only refer back to keys 3 and 4.
  b.raw(back_reference(3).str()).raw(back_reference(4).str());
  b.raw(record(6, known(2), Bytes().str("rake").u32(1)).str()).raw(count_block(7, known(3)).str());
  // A std::set is walked in sorted order, so "bread" comes first although the sample lists "pie"
  // first.
  b.u32(2).str("bread").str("pie");
  b.u32(1).str("Millbrook");
  return b.str();
}

}  // namespace saved_game
