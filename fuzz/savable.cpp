/*
 * Writes and reads the sample classes field by field and builds a filled farm to feed the writer.
 * A farm's write goes through its containers, shared pointers, nested annex and two raw blocks,
 * and its read takes them back in the same order. The stream carries no field names in this code,
 * so a change to one side needs the same change on the other. The static factories give the reader
 * something to make objects with, and the stamp factory also frees the farm's stamp.
 */
#include "fuzz/savable.h"

#include <cstring>

#include "q/allocator.h"
#include "q/io/containers.h"
#include "q/io/factory.h"
#include "q/io/io_block.h"
#include "q/io/ptr_io.h"

namespace fuzz_savable {

namespace {

quern::Factory<Crop, 2> crop_factory("struct fuzz_savable::Crop");
quern::Factory<Tool, 2> tool_factory("struct fuzz_savable::Tool");
quern::Factory<Plot, 2> plot_factory("struct fuzz_savable::Plot");
quern::Factory<Farm, 2> farm_factory("struct fuzz_savable::Farm");

// Stamps are plain 8-byte blocks made and freed by their factory.
class StampFactory : public quern::AbstractFactory {
 public:
  // The same name that Farm::write passes with the stamp block; change both together.
  StampFactory() : quern::AbstractFactory("struct fuzz_savable::Stamp") {}
  void* allocate() override { return ::operator new(sizeof(Stamp)); }
  void destroy(void* block) override { delete static_cast<Stamp*>(block); }
  void* create() override { return new Stamp(); }
  void uninitialized_copy(void* storage, const void* source) override {
    if (storage) new (storage) Stamp(*static_cast<const Stamp*>(source));
  }
  size_t block_size() const override { return sizeof(Stamp); }
};
StampFactory stamp_factory;

const quern::io::IoBlock kCropBlock("crop_block", 2);
const quern::io::IoBlock kFarmBlock("farm_block", 1);

// A block the reader owns alone: a back reference to one owned elsewhere fails the stream.
void* owned_block(quern::io::IStream& in, quern::AbstractFactory* factory) {
  void* block = in.read_block(factory);
  if (!block || in.last_made_()) return block;
  // A null block passes through above without failing. Here null is returned as well, so ~Farm
  // never frees memory that another object owns.
  in.add_state(quern::io::Stream::fail);
  return nullptr;
}

}  // namespace

void Crop::write(quern::io::OStream& s) const {
  kCropBlock.write_version(s);
  s << name << days << price << growth;
}

void Crop::read(quern::io::IStream& s) {
  const int version = kCropBlock.read_version(s);
  s >> name >> days >> price;
  // A version 1 block ends after price, so growth keeps the value it had, 0 in a new Crop.
  if (version >= 2) s >> growth;
}

void Tool::write(quern::io::OStream& s) const { s << kind << level; }
void Tool::read(quern::io::IStream& s) { s >> kind >> level; }

void Plot::write(quern::io::OStream& s) const {
  quern::io::write_element(s, spot);
  quern::io::write_element(s, crop);
  quern::io::write_element(s, notes);
  quern::io::write_element(s, watered);
}

void Plot::read(quern::io::IStream& s) {
  quern::io::read_element(s, spot);
  quern::io::read_element(s, crop);
  quern::io::read_element(s, notes);
  quern::io::read_element(s, watered);
}

Farm::~Farm() {
  quern::Allocator::deallocate(memo);
  // A farm that was never filled has a null stamp, and deleting null does nothing.
  stamp_factory.destroy(stamp);
}

void Farm::write(quern::io::OStream& s) const {
  kFarmBlock.write_version(s);
  s << owner << coins;
  quern::io::write_element(s, plots);
  quern::io::write_element(s, tools);
  quern::io::write_element(s, seed_bag);
  quern::io::write_element(s, favourite);
  quern::io::write_element(s, recipes);
  quern::io::write_element(s, signs);
  quern::io::write_element(s, letters);
  s.write_object(annex.get(), true);
  // The size is forced to 0 for a null memo, whatever memo_size holds.
  s.write_block(memo, memo ? memo_size : 0, "char", true);
  s.write_block(stamp, sizeof(Stamp), "struct fuzz_savable::Stamp", true);
}

void Farm::read(quern::io::IStream& s) {
  kFarmBlock.read_version(s);
  s >> owner >> coins;
  quern::io::read_element(s, plots);
  quern::io::read_element(s, tools);
  quern::io::read_element(s, seed_bag);
  quern::io::read_element(s, favourite);
  quern::io::read_element(s, recipes);
  quern::io::read_element(s, signs);
  quern::io::read_element(s, letters);
  annex.reset(quern::io::read_owned_object_as<Farm>(s));
  // Expects a new farm: memo and stamp are overwritten here, not freed first.
  memo = owned_block(s, nullptr);
  stamp = static_cast<Stamp*>(owned_block(s, &stamp_factory));
}

std::unique_ptr<Farm> sample_farm(int depth) {
  auto farm = std::make_unique<Farm>();
  farm->owner = "Ada";
  // Needs more than 32 bits, so a coin count cut to 4 bytes would show.
  farm->coins = 1LL << 33;
  quern::Ptr<Crop> wheat(new Crop);
  wheat->name = "wheat";
  wheat->days = 4;
  wheat->price = -12;
  wheat->growth = 0.5f;
  for (int i = 0; i < 3; ++i) {
    quern::Ptr<Plot> plot(new Plot);
    plot->spot = Spot{i, 2 * i};
    // Plots 0 and 1 share one wheat, which the seed bag holds too; plot 2 has no crop. The stream
    // thus meets a first object, repeats and a null.
    plot->crop = i < 2 ? wheat : quern::Ptr<Crop>();
    plot->notes = {"north", std::string(static_cast<size_t>(i), 'x')};
    plot->watered = {true, false, i == 1};
    farm->plots.push_back(plot);
  }
  // The same plot twice in one list, so the second is a repeated pointer and not a copy.
  farm->plots.push_back(farm->plots[0]);
  boost::shared_ptr<Tool> hoe(new Tool);
  hoe->kind = "hoe";
  hoe->level = 2;
  boost::shared_ptr<Tool> rake(new Tool);
  rake->kind = "rake";
  farm->tools = {{1, hoe}, {7, rake}};
  quern::Ptr<Crop> pumpkin(new Crop);
  pumpkin->name = "pumpkin";
  pumpkin->days = 9;
  farm->seed_bag = {{"pumpkin", pumpkin}, {"wheat", wheat}};
  farm->favourite = hoe;
  farm->recipes = {"bread", "pie"};
  farm->signs["gate"]["north"] = Spot{3, 4};
  farm->letters = {{1, L"hello"}, {2, std::wstring(L"\x0416\x0443\x043A")}};
  // Depth 2 gives a farm in a farm in a farm; the innermost has a null annex.
  if (depth > 0) farm->annex = sample_farm(depth - 1);
  farm->memo_size = 5;
  farm->memo = quern::Allocator::allocate(5);
  std::memcpy(farm->memo, "memo!", 5);
  // Made with plain new because the stamp factory's destroy uses delete.
  farm->stamp = new Stamp{12, 6};
  return farm;
}

}  // namespace fuzz_savable
