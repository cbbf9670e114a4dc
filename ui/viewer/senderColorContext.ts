// The colour of each sender's name in the chat on screen, handed down to bubbles and panels by the chat view.
import { createContext } from 'preact';
import { senderColors } from '../workspace/format';

/** Gives a sender's name colour as a style value; without a chat view, each name's own colour. */
export const SenderColorContext = createContext<(name: string) => string>(senderColors([]));
