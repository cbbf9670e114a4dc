// One parsed chat held in the engine: its records, texts, text bytes and search index in one handle with one
// `dispose`, so the chat's record is the one owner of everything the engine keeps for it.
import { keepParseResult } from './chatStats';
import type { ChatHandle } from './chatTextSource';
import { EngineChatBytes } from './engineChatBytes';
import { engineModule } from './module';
import type { EngineModule } from './module';
import { deliver, DISPOSED, engineColumns, parseInEngine, parseInEngineInSteps } from './parseChatText';
import type { ChatTextInput } from './parseChatText';
import { PARSE_RESULT } from './parseResultLayout';
import { ChatSearchIndex } from './searchText';
import type { ParseOptions, ParsedChat } from './types';

/**
 * A chat parsed by the engine and kept there while it is open: `parsed` reads its messages where the parse left
 * them (no copy of a long chat's texts is made) and `searchIndex`, a view of the same handle, is built from those
 * texts once `prepare` is called. `dispose` releases all of it; reading a message not read before, counting its
 * figures or searching afterwards throws, as only a holder that outlived the chat's record can.
 */
export class EngineChat implements ChatHandle {
  readonly parsed: ParsedChat;
  readonly searchIndex: ChatSearchIndex;
  readonly #module: EngineModule;
  #result: number;
  #index = 0;
  readonly #release: () => void;

  private constructor(module: EngineModule, result: number, bytes: EngineChatBytes | undefined) {
    this.#module = module;
    this.#result = result;
    let columns: ReturnType<typeof engineColumns> | undefined;
    this.#release = () => {
      columns?.release();
      module._charlario_release_parse(result);
      bytes?.release();
    };
    try {
      columns = engineColumns(module, result);
      this.parsed = deliver(module, result, columns);
    } catch (error) {
      this.dispose();
      throw error;
    }
    const messageCount = module.HEAPU32[(result >>> 2) + PARSE_RESULT.messageCount];
    this.searchIndex = ChatSearchIndex.of(this, messageCount);
    // Its figures are counted where its records lie.
    keepParseResult(this.parsed, () => this.#live());
  }

  /**
   * Parses `text` (see `parseChatText` for the inputs and `options`) into a chat kept in the engine. A text given
   * as bytes in the engine's memory is kept as long as the chat, so it can be parsed again. Throws
   * `EngineMemoryError` when the engine cannot hold the chat (it stays usable).
   */
  static parse(text: ChatTextInput, options: ParseOptions = {}): EngineChat {
    const module = engineModule();
    const result = parseInEngine(module, text, options);
    if (text instanceof EngineChatBytes) text.retain();
    return new EngineChat(module, result, text instanceof EngineChatBytes ? text : undefined);
  }

  /**
   * `parse` in steps, the page drawing and answering between them: what an import of a long chat takes. Once
   * `signal` is aborted the parse stops at its next turn and frees what it holds, and the promise rejects with
   * the signal's reason.
   */
  static async parseInSteps(
    text: ChatTextInput,
    options: ParseOptions = {},
    signal?: AbortSignal,
  ): Promise<EngineChat> {
    const module = engineModule();
    // Bytes kept in the engine are read through every step: they must outlive the parse whoever else lets go.
    const bytes = text instanceof EngineChatBytes ? text : undefined;
    bytes?.retain();
    let result: number;
    try {
      result = await parseInEngineInSteps(module, text, options, signal);
    } catch (error) {
      bytes?.release();
      throw error;
    }
    return new EngineChat(module, result, bytes);
  }

  /** True once `dispose` has run. */
  get disposed(): boolean {
    return this.#result === 0;
  }

  /** The engine's search index of this chat, made when first asked for; 0 when the engine had no memory for it. */
  pointer(): number {
    const result = this.#live();
    if (this.#index === 0) this.#index = this.#module._charlario_chat_search_index(result) >>> 0;
    return this.#index;
  }

  /** Releases the records, texts, bytes and search index; later calls do nothing. */
  dispose(): void {
    if (this.#result === 0) return;
    this.#result = 0;
    this.#index = 0;
    this.#release();
  }

  #live(): number {
    if (this.#result === 0) throw new Error(DISPOSED);
    return this.#result;
  }
}
