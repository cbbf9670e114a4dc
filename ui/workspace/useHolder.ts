// The one Preact adapter for the state holders (chat library, session, cloud side): the calling view redraws
// whenever its holder announces a change.
import { useEffect, useState } from 'preact/hooks';

/** A state holder as views see it: a snapshot that is a fresh object after every change, and one notification. */
export interface Holder<S> {
  readonly state: S;
  /** Returns the operation that ends the subscription. */
  subscribe(listener: () => void): () => unknown;
}

/** The holder's current state; the calling view redraws with every new one. */
export function useHolder<S>(holder: Holder<S>): S {
  const [state, setState] = useState(holder.state);
  useEffect(() => {
    // A change between the first render and this subscription would otherwise be missed.
    setState(holder.state);
    return holder.subscribe(() => setState(holder.state));
  }, [holder]);
  return state;
}
