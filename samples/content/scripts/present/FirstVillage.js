// The first village, present period: the square where the journey starts and closes.

function init() {
	setFlag("villageSeen");
}

// Lina talks of the forest, once with a present.
function act_lina() {
	if( !hasFlag("linaTalked") ) {
		this.talk("You're going to the forest? Take care, the slimes are awake.");
		setFlag("linaTalked");
	} else
		this.talk("The road east goes straight into the forest.");
}
