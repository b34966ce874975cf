// Foreland, futur period: the same meadow, long after, with its rocky hill.

function init() {
	if( !hasFlag("futurSeen") ) {
		setFlag("futurSeen");
		announce("The Foreland, many years later.");
	}
}

function act_prophet() {
	this.talk("I told you the times would change.");
}
