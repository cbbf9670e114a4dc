// Requests from the all-chats search to a chat view, and the one the frame keeps routed to its chat.

/** Show one message, or only one sender's messages. `token` differs from request to request. */
export type ViewIntent =
  | { readonly kind: 'jump'; readonly messageId: number; readonly token: number }
  | { readonly kind: 'sender'; readonly sender: string; readonly token: number };

/** The last intent chosen, with the chat it is for. */
export interface RoutedIntent {
  readonly chatId: string;
  readonly intent: ViewIntent;
}

/** The intent for the view of chat `chatId`: only the view of the chat it was routed to receives it. */
export function intentFor(routed: RoutedIntent | null, chatId: string): ViewIntent | null {
  return routed !== null && routed.chatId === chatId ? routed.intent : null;
}
