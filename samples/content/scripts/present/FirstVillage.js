// The first village, present period: the square where the journey starts and closes. Once the
// final boss is down the hero wakes in the square: the credits roll between the ending's bars, the
// bars close, the ending slideshow plays and the game goes back to the title.

function init() {
	setFlag("villageSeen");
}

// The square's event, under the hero as it wakes there at the end.
var ended = false;
function on_ending() {
	if( ended )
		return;
	if( !global.ending ) {
		armAgain("ending", on_ending, this);
		return;
	}
	ended = true;
	async(theEnd());
}

function theEnd() {
	hero.lock = true;
	initEndingBars();
	setCredits("The end\n\tThanks for playing");
	wait(4);
	closeEndingBars();
	playEnd(["The machines are quiet", "and the village sleeps.", "The sword is back in its place.", "The allies went home.", "The rift is closed.", "Time runs on, as it should.", "Until the next journey."]);
	gotoTitleScreen();
}

// Lina talks of the forest, once with a present.
function act_lina() {
	if( !hasFlag("linaTalked") ) {
		this.talk("You're going to the forest? Take care, the slimes are awake.");
		setFlag("linaTalked");
	} else
		this.talk("The road east goes straight into the forest.");
}
