// The engine for the interface: the chat parser, contact cards and search text machinery.
export { initEngine } from './module';
export { warmUpChatText, warmUpEngine } from './warmUp';
export { chatTextSource } from './chatTextSource';
export type { ChatHandle, ChatTextSource, MessageSearchIndex } from './chatTextSource';
export { EngineChat } from './engineChat';
export { EngineMemoryError, isEngineMemoryError } from './engineMemoryError';
export { parseChatText, containsLink } from './parseChatText';
export type { ChatTextInput } from './parseChatText';
export { lazyList } from './lazyList';
export { EngineChatBytes } from './engineChatBytes';
export { DeflatedChatText } from './deflatedChatText';
export { inflateIntoEngine } from './inflateRaw';
export type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';
export {
  ChatSearchIndex,
  DEFAULT_SNIPPET_CONTEXT,
  highlightAllMatches,
  highlightMatches,
  normalizeAllForSearch,
  normalizeForSearch,
  normalizeQuery,
  OwnSearchIndex,
  renderMessageText,
  renderMessageTexts,
  searchKeyOf,
  snippetAround,
  snippetsAround,
  splitAllLinks,
  splitLinks,
  unicodeVersion,
} from './searchText';
export type { ChatHitList, HighlightRun, LinkSegment, RenderedSegment, SearchableMessage } from './searchText';
export { initialsOf, initialsOfAll, parseFirstVCards, parseVCards } from './vcard';
export type { Contact, FirstContacts, PhoneEntry } from './vcard';
