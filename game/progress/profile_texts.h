#pragma once
// The words of the notices about the player's files that the session tells even without the game's
// texts, by their key under root/profiles: each the same as its shipped text in the game's
// front-end texts (a test holds them to it). A key missing here has no words without those texts:
// its notice is then only logged.
#include <string_view>

namespace quern::fern_hollow {

struct ProfileText {
  const char* key;
  const wchar_t* words;
};

inline constexpr ProfileText kProfileTexts[] = {
    // A save or a table that could not be read.
    {"save_damaged", L"The saved game could not be read and is kept as %file%. A new game starts."},
    {"save_damaged_left",
     L"The saved game could not be read. It stays as it is at %file%; a new game starts, and it is not saved while "
     L"that file is there."},
    {"scores_damaged", L"The high scores could not be read and are kept as %file%. The table starts afresh."},
    {"scores_damaged_left",
     L"The high scores could not be read. They stay as they are at %file%, and new scores are not stored there."},
    // A save kept as a link whose target is gone: the folder it leads into is the one to mend.
    {"save_unreachable",
     L"The saved game is a link into %folder%, and no saved game is there to read. A new game starts."},
    {"users_found", L"Farmers missing from the list of farmers were found again in their folders: %names%."},
    // A save in place that may not last a power cut: not the failure the player would otherwise hear.
    {"save_unflushed",
     L"The game is saved in %folder%, but the disk has not confirmed it yet: a power cut now could bring back your "
     L"last save."},
    // A write that failed, naming the folder that could not be written, and whose it was.
    {"save_failed", L"The game could not be saved in %folder%. Your last save stays as it was."},
    {"save_failed_first", L"The game could not be saved in %folder%. It has not been saved before."},
    {"save_failed_of", L"%name%'s farm could not be saved in %folder%. Its last save stays as it was."},
    {"save_failed_of_first", L"%name%'s farm could not be saved in %folder%. It has not been saved before."},
    // The farm and its farmer's record failing in one folder (a folder that cannot be written, a full
    // disk), told in one sentence.
    {"save_and_record_failed",
     L"The game and %name%'s farmer record could not be saved in %folder%. Your last save stays as it was."},
    {"save_and_record_failed_first",
     L"The game and %name%'s farmer record could not be saved in %folder%. The game has not been saved before."},
    {"save_and_record_failed_of",
     L"%name%'s farm and farmer record could not be saved in %folder%. The last save of the farm stays as it was."},
    {"save_and_record_failed_of_first",
     L"%name%'s farm and farmer record could not be saved in %folder%. The farm has not been saved before."},
    // Beside the farm's words, the record kept elsewhere (a link into another folder).
    {"record_failed_too", L"%name%'s record failed in %folder% too."},
    // After a save held back, in the folder of the file it names.
    {"record_failed_there", L"%name%'s record failed there too."},
    {"record_failed", L"%name%'s farmer record (the hints already seen) could not be saved in %folder%."},
    {"list_failed",
     L"The list of farmers could not be saved in %folder%: at the next start, a farmer missing from it comes back "
     L"under a number instead of their name."},
    // After a removal: what keeps the farmer out at the next start, or that nothing does.
    {"list_failed_removed",
     L"The list of farmers could not be saved in %folder%. %name% is deleted all the same, and stays so at the next "
     L"start."},
    {"list_failed_removal_lost",
     L"The list of farmers could not be saved in %folder%, nor %name%'s deletion: unless the list is saved before the "
     L"game ends, %name% is back at the next start."},
    {"new_user_failed", L"The new farmer could not be stored in %folder%."},
    {"save_tried", L"Tried again: still not saved."},
    {"save_tried_more", L"Tried again %count% times: still not saved."},
    {"unsaved_question",
     L"%name%'s farm could not be saved in %folder%. Without saving, what was played since the last save is lost."},
    {"unsaved_question_first",
     L"%name%'s farm could not be saved in %folder%. Without saving, the farm is lost: it has never been saved."},
    // The run's end: what each button does, for whose farm.
    {"unsaved_at_end",
     L"Retry saves %name%'s farm again. Cancel quits without what was played on it since the last save."},
    {"unsaved_at_end_first", L"Retry saves %name%'s farm again. Cancel quits, and the farm, never saved, is lost."},
    {"unsaved_at_end_record", L"Retry saves %name%'s farmer record again. Cancel quits without saving it."},
    {"unsaved_at_end_files", L"Retry saves the list of farmers again. Cancel quits without saving it."},
    // After the last Retry allowed.
    {"unsaved_given_up", L"The game now ends without what was played on %name%'s farm since the last save."},
    {"unsaved_given_up_first", L"The game now ends, and %name%'s farm, never saved, is lost."},
    {"unsaved_given_up_files", L"The game now ends without saving it."},
    {"settings_failed", L"The game's settings (mute, the window's place) could not be saved in %folder%."},
    {"user_not_removed",
     L"%name% could not be deleted: their folder %folder% could not be moved aside. They stay a farmer here, with "
     L"their farm."},
    // A file of the player's under the removal name: the game deletes nothing it did not make.
    {"user_not_removed_in_the_way",
     L"%name% could not be deleted: %folder%, which the game did not make, stands where their folder is moved aside. "
     L"They stay a farmer here, with their farm."},
    {"users_dropped", L"Farmers you deleted, whom the list of farmers still named, stay deleted: %names%."},
    {"user_folder_left",
     L"%name% is no longer a farmer here, but their folder %folder% could not be removed: what is left of it stays."},
};

// The words kept for the key, else null.
constexpr const wchar_t* profile_fallback(std::string_view key) {
  for (const ProfileText& text : kProfileTexts)
    if (key == text.key) return text.words;
  return nullptr;
}

}  // namespace quern::fern_hollow
