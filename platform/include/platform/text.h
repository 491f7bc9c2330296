#pragma once
// Text conversion between the narrow code page (windows-1251, one fixed table, never the Linux
// locale), UTF-16 and UTF-8. std::wstring holds UTF-16 code units, one per wchar_t, as on the
// system the engine was written for.
#include <string>
#include <string_view>

namespace platform {

// What a character without a windows-1251 form becomes.
constexpr char kCp1251Replacement = '?';
// A file's name carries every character through narrow (and wide) strings losslessly: one without
// a windows-1251 form is written as this byte (unassigned in the code page; U+0098 in UTF-16) and
// four upper-case hex digits of its UTF-16 unit ("\x98" "00E9" for é). Only such an escape of a
// unit the encoders escape is read back (never one of NUL, "/" or a unit with a byte of its own:
// "\x98" "002E" stays those five characters). The file layer reads the escapes back where a narrow
// name goes to the kernel or is compared with the disk's (native_from_path_name: the resolver, a
// search's mask, the spelling a rename keeps, the temporary folder's name, a file handed to the
// desktop to open), and the forms made for a person to read (shown_utf8 and the like) show their
// characters; every other conversion carries them as they are, so a folder named "josé" or "日本"
// survives them.
constexpr char kCp1251Escape = '\x98';
// What a malformed UTF-8 sequence or a lone surrogate becomes in UTF-16.
constexpr char16_t kUnicodeReplacement = 0xFFFD;

// One byte of windows-1251 as UTF-16. Every byte has a form; 0x98, unassigned in the code page,
// stands for U+0098 so that all 256 bytes round-trip.
char16_t cp1251_char_to_utf16(unsigned char byte);
// The windows-1251 byte of a UTF-16 unit, or -1 when it has none.
int utf16_char_to_cp1251(char16_t unit);

std::u16string cp1251_to_utf16(std::string_view text);
// Characters without a windows-1251 form become the replacement; *replaced tells whether any did.
std::string utf16_to_cp1251(std::u16string_view text, bool* replaced = nullptr,
                            char replacement = kCp1251Replacement);
// Nothing lost: characters without a windows-1251 form, lone surrogates and U+0098 become escapes.
std::string escaped_cp1251(std::u16string_view text);

// Surrogate pairs become one code point; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
// Malformed sequences become U+FFFD; code points above U+FFFF become surrogate pairs.
std::u16string utf8_to_utf16(std::string_view text);
// Whether the text is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

std::string cp1251_to_utf8(std::string_view text);
std::string utf8_to_cp1251(std::string_view text, bool* replaced = nullptr);

// Text as a person reads it (a box, the log, stderr): every escape becomes its character, and what
// names no character (a byte of a file name that is not UTF-8) becomes U+FFFD.
std::string shown_utf8(std::string_view cp1251);
std::string shown_utf8(std::u16string_view utf16);
std::u16string shown_utf16(std::string_view cp1251);
std::u16string shown_utf16(std::u16string_view utf16);

// File names. The kernel's names are bytes, nearly always UTF-8: a byte that is not UTF-8 stands
// for U+DC80 + byte (a lone surrogate no UTF-8 name can give), so every name has a UTF-16 form.
std::u16string native_to_utf16(std::string_view native);
// Back to the bytes: lone U+DC80-U+DCFF become their bytes again.
std::string utf16_to_native(std::u16string_view text);
// A native name or path in narrow form: besides the characters without a windows-1251 form, the
// backslash and the characters Windows refuses in names (which Linux allows) are escaped, so the
// layer's resolver reads them as part of a name; it turns every escape back into its character.
std::string cp1251_path_from_native(std::string_view native);
std::u16string utf16_path_from_native(std::string_view native);
// Every escape read back (the resolver's last step for a name), then the bytes. No escape reads
// back as NUL or "/", so the name stays one name of the folder it is looked for in.
std::string native_from_path_name(std::u16string_view name);

// std::wstring forms: each wchar_t holds one UTF-16 unit. A wchar_t above 0xFFFF (not a unit)
// is taken as a code point and becomes a surrogate pair, or U+FFFD above U+10FFFF.
std::u16string wide_to_utf16(std::wstring_view text);
std::wstring utf16_to_wide(std::u16string_view text);
std::wstring cp1251_to_wide(std::string_view text);
std::string wide_to_cp1251(std::wstring_view text, bool* replaced = nullptr);
std::wstring utf8_to_wide(std::string_view text);
std::string wide_to_utf8(std::wstring_view text);

// Letter case as Windows folds it for names: ASCII a-z and the Cyrillic letters of windows-1251
// (А-Я, Ё and the other paired letters); everything else is left alone.
unsigned char cp1251_upper(unsigned char c);
unsigned char cp1251_lower(unsigned char c);
std::string cp1251_upper(std::string_view text);
std::string cp1251_lower(std::string_view text);
bool cp1251_iequal(std::string_view a, std::string_view b);

// The same fold on UTF-16 units (to upper case), for names that come from the disk.
char16_t utf16_fold(char16_t unit);
std::u16string utf16_fold(std::u16string_view text);

}  // namespace platform
