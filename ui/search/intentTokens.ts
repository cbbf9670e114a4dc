// Tokens for view intents: each press gets one no earlier press had, so pressing the same hit twice acts twice.

export class IntentTokens {
  private counter = 0;
  private last = -Infinity;

  constructor(private readonly now: () => number = () => performance.now()) {}

  /** Starts the counter again; called whenever the results are drawn anew. */
  redrawn(): void {
    this.counter = 0;
  }

  /** The clock in milliseconds plus the counter; kept above the last token should the clock stand still. */
  next(): number {
    let token = this.now() + this.counter++;
    if (!(token > this.last)) token = this.last + 1;
    this.last = token;
    return token;
  }
}
