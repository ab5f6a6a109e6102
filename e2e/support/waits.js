// How long a browser test waits for a state it needs (an element, an answer, a drawn frame): one generous
// budget for every wait, since a loaded machine takes many times the usual time to draw a frame or answer
// a call; a state that never comes still fails once it has passed. Retry loops that expect a short wait
// to fail now and then (a press the room was too busy to take) keep their own short waits.
export const STATE_WAIT_MS = 120_000;
