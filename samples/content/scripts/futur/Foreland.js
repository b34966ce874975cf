// Foreland, futur period: the same meadow, long after, with its rocky hill.

// "init" runs before the level shows and cannot wait for a window: the greeting waits for the
// prophet.
function init() {
	if( !hasFlag("futurSeen") )
		setFlag("futurSeen");
}

function act_prophet() {
	if( !hasFlag("greeted") ) {
		this.talk("The Foreland, many years later. Do you recognise it?");
		setFlag("greeted");
	}
	// The vault below the stairs to the west is full of spiders: a potion for the way.
	if( !hasFlag("gavePotion") ) {
		this.talk("The stairs to the west go down to the catacombs. Take this, you will need it.");
		getItem("GreenPotion");
		setFlag("gavePotion");
		return;
	}
	this.talk("I told you the times would change.");
}
