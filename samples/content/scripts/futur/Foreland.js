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
	this.talk("I told you the times would change.");
}
