// The engine for the interface: the chat parser, contact cards and search text machinery.
export { initEngine } from './module';
export { parseChatText, containsLink } from './parseChatText';
export type { DateOrder, Message, MessageType, ParseOptions, ParsedChat } from './types';
