// The old stone of the foreland speaks once: a cutscene the player may skip up to its resume().
function rtc(first) {
	setFlag("oldStoneSeen", first);
	wait(2);
	setFlag("oldStoneSpoke");
	resume();
	wait(1);
	setFlag("oldStoneDone");
}
