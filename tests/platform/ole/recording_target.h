/*
 * Turns a drag into a list of strings that a test can compare in one step. The drop callbacks pass
 * their arguments through one helper, which adds a line to the shared log in the order of the
 * calls; leaving has no arguments and is logged directly. File names are copied out during the
 * call, so the log stays valid after the data object is gone.
 */
#pragma once
// A drop target that writes each call as a text line: the call, the key state, the screen point
// and, for enter and drop, the file names read from the data (or "no files").
#include <string>
#include <vector>

#include "platform/drop.h"
#include "win32/clipboard.h"

namespace drop_test {

class RecordingTarget : public IDropTarget {
 public:
  HRESULT QueryInterface(REFIID riid, void** object) override {
    *object = (riid == IID_IUnknown || riid == IID_IDropTarget) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Only counts and never deletes, so a target can live on the test's stack and its count can be
  // read after the last release.
  ULONG Release() override { return --refs; }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINTL pt, DWORD*) override {
    add("enter", keys, pt, data);
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINTL pt, DWORD*) override {
    add("over", keys, pt, nullptr);
    return S_OK;
  }
  HRESULT DragLeave() override {
    calls.push_back("leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINTL pt, DWORD*) override {
    add("drop", keys, pt, data);
    return S_OK;
  }

  ULONG refs = 0;
  std::vector<std::string> calls;

 private:
  void add(const char* what, DWORD keys, POINTL pt, IDataObject* data) {
    std::string line = std::string(what) + " " + std::to_string(keys) + " " + std::to_string(pt.x) + "," +
                       std::to_string(pt.y);
    // Moves pass null here, so their lines end after the point and say nothing about files.
    if (data) {
      FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
      STGMEDIUM medium = {};
      if (data->GetData(&format, &medium) == S_OK) {
        auto drop = reinterpret_cast<HDROP>(medium.hGlobal);
        const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
          std::string name(DragQueryFileA(drop, i, nullptr, 0) + 1, '\0');
          name.resize(DragQueryFileA(drop, i, name.data(), static_cast<UINT>(name.size())));
          line += " [" + name + "]";
        }
        // The names are already copied into the line, so the block can be freed.
        ReleaseStgMedium(&medium);
      } else {
        line += " no files";
      }
    }
    calls.push_back(line);
  }
};

}  // namespace drop_test
