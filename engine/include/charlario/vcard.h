// The contact card reader: the contacts of a vCard file (2.1, 3.0 and later) and the monogram of a name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace charlario {

struct PhoneEntry {
  std::optional<std::string> label; ///< "celular", "trabajo", "casa" or "principal"
  std::string value;                ///< the number as written, trimmed
};

struct Contact {
  std::string name;                        ///< never empty
  std::optional<std::string> org;          ///< organisation and units joined by " · "; may be empty
  std::vector<PhoneEntry> phones;          ///< in file order
  std::vector<std::string> emails;         ///< in file order, trimmed
  std::optional<std::string> photoDataUri; ///< usable directly as an image source
};

/// The contacts of the cards of a vCard text (UTF-8, byte-order mark already removed), one per complete
/// card, in file order. Malformed UTF-8 reads as U+FFFD. Empty when the text holds no complete card.
std::vector<Contact> parseVCards(std::string_view input);

/// The first cards of a vCard text and how many complete cards follow them.
struct FirstVCards {
  std::vector<Contact> contacts; ///< at most the number asked for, in file order
  std::size_t moreCards = 0;     ///< complete cards after `contacts`
};

/// As parseVCards, but builds only the first `maxCards` contacts; the cards after them are only counted, read
/// by the same rules. Linear in the input.
FirstVCards parseFirstVCards(std::string_view input, std::size_t maxCards);

/// The monogram of `name`: the first code point of each of its first two white-space separated pieces,
/// upper-cased with the full mapping (ß gives SS). Empty for the empty name.
std::string initialsOf(std::string_view name);

/// The contacts as a JSON array; absent optional fields are left out.
std::string contactsToJson(const std::vector<Contact>& contacts);

} // namespace charlario
