// The seeded generator behind every generated test text, shared with the fixture and benchmark scripts.
export { seededRandom } from '../../../scripts/fixtures/random.mjs';
