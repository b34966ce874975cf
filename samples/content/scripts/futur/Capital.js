// Capital, futur period: the square under the rampart.

// "init" runs before the level shows and cannot wait for a window: the announcement waits for the
// hero's first steps into the square.
function on_square() {
	if( hasFlag("futurSeen") )
		return;
	setFlag("futurSeen");
	announce("The capital, many years later.");
}
